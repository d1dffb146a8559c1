#include "recordio/xlsx_rows.h"

#include <expat.h>
#include <zip.h>

#include <functional>
#include <memory>
#include <string>

#include "core/fmt.h"
#include "recordio/xlsx_escapes.h"

namespace dz::recordio {

namespace {

// Upper bound of one decompressed workbook part; protects against zip bombs.
constexpr zip_uint64_t kMaxPartSize = 512ULL * 1024 * 1024;

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Local part of a prefixed name ("x:row" → "row"). Workbook parts use one fixed vocabulary, so
// prefixes are dropped instead of resolving namespaces, which would cost a string per element.
std::string_view LocalName(const XML_Char* name) {
  std::string_view n(name);
  const auto colon = n.rfind(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// Value of the attribute with the given local name, or empty.
std::string_view Attribute(const XML_Char** attrs, std::string_view local) {
  for (int i = 0; attrs[i] != nullptr; i += 2) {
    if (LocalName(attrs[i]) == local) return attrs[i + 1];
  }
  return {};
}

// Streaming XML parse of one zip entry with element callbacks.
class PartParser {
 public:
  std::function<void(std::string_view, const XML_Char**)> onStart;
  std::function<void(std::string_view)> onEnd;
  std::function<void(std::string_view)> onText;

  core::Status Parse(zip_t* zip, const std::string& name) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(zip, name.c_str(), 0, &st) != 0) return core::Fail(core::Errorf("%s: not found in workbook", name));
    if ((st.valid & ZIP_STAT_SIZE) && st.size > kMaxPartSize) {
      return core::Fail(core::Errorf("%s: part too large", name));
    }
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen(zip, name.c_str(), 0));
    if (!file) return core::Fail(core::Errorf("%s: %s", name, zip_strerror(zip)));

    std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                                         &XML_ParserFree);
    XML_SetUserData(parser.get(), this);
    XML_SetElementHandler(
        parser.get(),
        [](void* self, const XML_Char* el, const XML_Char** attrs) {
          auto* p = static_cast<PartParser*>(self);
          if (p->onStart) p->onStart(LocalName(el), attrs);
        },
        [](void* self, const XML_Char* el) {
          auto* p = static_cast<PartParser*>(self);
          if (p->onEnd) p->onEnd(LocalName(el));
        });
    XML_SetCharacterDataHandler(parser.get(), [](void* self, const XML_Char* s, int len) {
      auto* p = static_cast<PartParser*>(self);
      if (p->onText) p->onText(std::string_view(s, static_cast<std::size_t>(len)));
    });

    char buf[64 * 1024];
    zip_uint64_t total = 0;
    while (true) {
      const zip_int64_t n = zip_fread(file.get(), buf, sizeof buf);
      if (n < 0) return core::Fail(core::Errorf("%s: %s", name, zip_file_strerror(file.get())));
      total += static_cast<zip_uint64_t>(n);
      if (total > kMaxPartSize) return core::Fail(core::Errorf("%s: part too large", name));
      const bool last = n == 0;
      if (XML_Parse(parser.get(), buf, static_cast<int>(n), last) == XML_STATUS_ERROR) {
        return core::Fail(core::Errorf("%s: XML syntax error on line %d: %s", name,
                                       static_cast<int>(XML_GetCurrentLineNumber(parser.get())),
                                       XML_ErrorString(XML_GetErrorCode(parser.get()))));
      }
      if (last) break;
    }
    return {};
  }
};

// Resolves a relationship target against the xl/ folder.
std::string PartPath(std::string_view target) {
  if (!target.empty() && target.front() == '/') return std::string(target.substr(1));
  return "xl/" + std::string(target);
}

// Finds the parts of the first sheet and of the shared strings through the workbook relations.
core::Status LocateParts(zip_t* zip, std::string& sheet, std::string& sharedStrings) {
  std::string firstSheetRel;
  PartParser workbook;
  workbook.onStart = [&](std::string_view el, const XML_Char** attrs) {
    if (el == "sheet" && firstSheetRel.empty()) firstSheetRel = Attribute(attrs, "id");
  };
  if (auto st = workbook.Parse(zip, "xl/workbook.xml"); !st) return st;

  sheet.clear();
  sharedStrings = "xl/sharedStrings.xml";
  PartParser rels;
  rels.onStart = [&](std::string_view el, const XML_Char** attrs) {
    if (el != "Relationship") return;
    const std::string_view type = Attribute(attrs, "Type");
    if (Attribute(attrs, "Id") == firstSheetRel) sheet = PartPath(Attribute(attrs, "Target"));
    if (type.ends_with("/sharedStrings")) sharedStrings = PartPath(Attribute(attrs, "Target"));
  };
  if (zip_name_locate(zip, "xl/_rels/workbook.xml.rels", 0) >= 0) {
    if (auto st = rels.Parse(zip, "xl/_rels/workbook.xml.rels"); !st) return st;
  }
  if (sheet.empty()) sheet = "xl/worksheets/sheet1.xml";
  return {};
}

core::Result<std::vector<std::string>> ReadSharedStrings(zip_t* zip, const std::string& name) {
  std::vector<std::string> strings;
  if (zip_name_locate(zip, name.c_str(), 0) < 0) return strings;
  bool inText = false;
  int phonetic = 0;
  PartParser parser;
  parser.onStart = [&](std::string_view el, const XML_Char**) {
    if (el == "si") strings.emplace_back();
    if (el == "rPh") ++phonetic;
    if (el == "t" && phonetic == 0) inText = true;
  };
  parser.onEnd = [&](std::string_view el) {
    if (el == "t") inText = false;
    if (el == "rPh") --phonetic;
  };
  parser.onText = [&](std::string_view text) {
    if (inText && !strings.empty()) strings.back().append(text);
  };
  if (auto st = parser.Parse(zip, name); !st) return core::Fail(st.error());
  for (std::string& text : strings) text = DecodeXLSXEscapes(std::move(text));
  return strings;
}

// Zero-based column of a cell reference like "AB12", or -1 when it has none.
long ColumnOf(std::string_view ref) {
  long col = 0;
  std::size_t i = 0;
  for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) {
    col = col * 26 + (ref[i] - 'A' + 1);
    if (col > 1'000'000) return -1;
  }
  return i == 0 ? -1 : col - 1;
}

// Reads a positive decimal number, or -1.
long Number(std::string_view s) {
  if (s.empty() || s.size() > 9) return -1;
  long n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

core::Result<std::vector<CSVRow>> ReadXLSXRows(std::string_view workbook) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(workbook.data(), workbook.size(), 0, &error);
  if (source == nullptr) {
    zip_error_fini(&error);
    return core::Fail(core::NewError("zip: not a valid zip file"));
  }
  ZipHandle zip(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!zip) {
    zip_source_free(source);
    zip_error_fini(&error);
    return core::Fail(core::NewError("zip: not a valid zip file"));
  }
  zip_error_fini(&error);

  std::string sheetPart;
  std::string sharedPart;
  if (auto st = LocateParts(zip.get(), sheetPart, sharedPart); !st) return core::Fail(st.error());
  auto shared = ReadSharedStrings(zip.get(), sharedPart);
  if (!shared) return core::Fail(shared.error());

  std::vector<CSVRow> rows;
  std::optional<core::Error> failure;
  long nextRow = 0;
  long nextCol = 0;
  std::string cellType;
  std::string value;
  std::string inlineText;
  bool inValue = false;
  bool inInlineText = false;
  bool hasValue = false;

  PartParser sheet;
  sheet.onStart = [&](std::string_view el, const XML_Char** attrs) {
    if (el == "row") {
      long r = Number(Attribute(attrs, "r")) - 1;
      if (r < nextRow) r = nextRow;
      if (r > 1'048'576) r = nextRow;  // beyond any sheet: ignore the reference
      rows.resize(static_cast<std::size_t>(r) + 1);
      nextRow = r + 1;
      nextCol = 0;
    } else if (el == "c") {
      long c = ColumnOf(Attribute(attrs, "r"));
      if (c < nextCol || c > 16383) c = nextCol;  // past the last sheet column: keep order
      nextCol = c;
      cellType = Attribute(attrs, "t");
      value.clear();
      inlineText.clear();
      hasValue = false;
    } else if (el == "v") {
      inValue = true;
      hasValue = true;
    } else if (el == "t") {
      inInlineText = true;
      hasValue = true;
    }
  };
  sheet.onEnd = [&](std::string_view el) {
    if (el == "v") inValue = false;
    if (el == "t") inInlineText = false;
    if (el != "c" || rows.empty()) return;
    std::string text;
    if (cellType == "s") {
      const long index = Number(value);
      if (index < 0 || static_cast<std::size_t>(index) >= shared->size()) {
        if (!failure) failure = core::Errorf("invalid shared string index %q", value);
      } else {
        text = (*shared)[static_cast<std::size_t>(index)];
      }
    } else if (cellType == "inlineStr") {
      text = DecodeXLSXEscapes(inlineText);
    } else if (cellType == "b") {
      text = value == "1" ? "TRUE" : "FALSE";
    } else {
      text = value;
    }
    if (hasValue && !text.empty()) {
      CSVRow& row = rows.back();
      row.resize(static_cast<std::size_t>(nextCol) + 1);
      row[static_cast<std::size_t>(nextCol)] = std::move(text);
    }
    ++nextCol;
  };
  sheet.onText = [&](std::string_view text) {
    if (inValue) value.append(text);
    if (inInlineText) inlineText.append(text);
  };
  if (auto st = sheet.Parse(zip.get(), sheetPart); !st) return core::Fail(st.error());
  if (failure) return core::Fail(*failure);
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

}  // namespace dz::recordio
