/*
 * Opens an in-memory zip archive with libzip and streams one entry at a time through Expat,
 * passing element starts, ends and character data to PartParser's callbacks under prefix-free
 * names. Parse reads in 64 KiB chunks and checks maxBytes against both the declared and the
 * actually decompressed size. A callback ends the parse through Stop, and Parse returns that first
 * error instead of Expat's own.
 */
#include "recordio/xlsx_parts.h"

#include "core/fmt.h"

namespace dz::recordio {

namespace {

struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

}  // namespace

core::Result<ZipHandle> OpenZip(std::string_view bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // A freep of 0 leaves the bytes owned by the caller, which is why they must outlive the handle.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    zip_error_fini(&error);
    return core::Fail(core::NewError("zip: not a valid zip file"));
  }
  ZipHandle zip(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!zip) {
    // When opening fails, the source still belongs to the caller and is freed here; on success the
    // archive owns it.
    zip_source_free(source);
    zip_error_fini(&error);
    return core::Fail(core::NewError("zip: not a valid zip file"));
  }
  zip_error_fini(&error);
  return zip;
}

std::string_view LocalName(const XML_Char* name) {
  std::string_view n(name);
  const auto colon = n.rfind(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

std::string_view Attribute(const XML_Char** attrs, std::string_view local) {
  // Expat passes attributes as name, value pairs that end with a null name; the first match wins.
  for (int i = 0; attrs[i] != nullptr; i += 2) {
    if (LocalName(attrs[i]) == local) return attrs[i + 1];
  }
  return {};
}

void PartParser::Stop(core::Error err) {
  // Only the first error is kept, so a later Stop cannot mask the original cause.
  if (!failure_) failure_ = std::move(err);
  if (parser_ != nullptr) XML_StopParser(parser_, XML_FALSE);
}

core::Status PartParser::Parse(zip_t* zip, const std::string& name) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(zip, name.c_str(), 0, &st) != 0) return core::Fail(core::Errorf("%s: not found in workbook", name));
  if ((st.valid & ZIP_STAT_SIZE) && st.size > maxBytes) {
    return core::Fail(core::Errorf("%s: part too large", name));
  }
  std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen(zip, name.c_str(), 0));
  if (!file) return core::Fail(core::Errorf("%s: %s", name, zip_strerror(zip)));

  std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                                       &XML_ParserFree);
  parser_ = parser.get();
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
    // The declared size may be absent or untrue, so the bytes actually read are counted as well.
    if (total > maxBytes) return core::Fail(core::Errorf("%s: part too large", name));
    // A read of zero bytes ends the entry; passing it as final makes Expat report unclosed
    // elements.
    const bool last = n == 0;
    if (XML_Parse(parser.get(), buf, static_cast<int>(n), last) == XML_STATUS_ERROR) {
      parser_ = nullptr;
      // Stop makes XML_Parse fail, so a recorded callback error takes precedence over Expat's
      // message.
      if (failure_) return core::Fail(*failure_);
      return core::Fail(core::Errorf("%s: XML syntax error on line %d: %s", name,
                                     static_cast<int>(XML_GetCurrentLineNumber(parser.get())),
                                     XML_ErrorString(XML_GetErrorCode(parser.get()))));
    }
    if (last) break;
  }
  parser_ = nullptr;
  return {};
}

}  // namespace dz::recordio
