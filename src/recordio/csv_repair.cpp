#include "recordio/csv_repair.h"

#include <algorithm>
#include <optional>

#include "core/unicode.h"

namespace dz::recordio {

namespace {

// Incremental form of the flexible splitter: text can be fed in pieces and the state
// inspected between pieces, so a record gathered over many lines is scanned only once.
class FlexibleSplitter {
 public:
  FlexibleSplitter(char32_t separator, std::u32string_view quotes) : separator_(separator), quotes_(quotes) {
    core::AppendRune(separatorBytes_, separator);
  }

  // Scans more text of the record: a piece that ends where a line ends (or the record's text does).
  void Feed(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
      // Runs that cannot change the state are copied whole: inside a quoted section up to its
      // quote character, inside an unquoted field up to the next separator.
      if (const std::size_t run = PlainRun(text.substr(pos)); run > 0) {
        current_.append(text.substr(pos, run));
        pos += run;
        continue;
      }
      std::size_t size = 1;
      const auto lead = static_cast<unsigned char>(text[pos]);
      const char32_t c = lead < 0x80 ? lead : core::DecodeRune(text.substr(pos), size);
      Step(c, text, pos, size);
      pos += size;
    }
  }

  // Scans the next line of the record, after a line end. A line end outside a quoted section joins
  // two lines into one record: the first such before a line that is not blank is noted with the
  // fields the record had then.
  void NextLine(std::string_view line) {
    if (!joinedAfter_ && Balanced() && !core::TrimSpace(line).empty()) joinedAfter_ = FieldCount();
    Feed("\n");
    Feed(line);
  }

  // The fields the record had when a line was first joined to it outside a quoted section, if one
  // was.
  std::optional<std::size_t> JoinedAfter() const { return joinedAfter_; }

  // Number of fields the record has if it ended here.
  std::size_t FieldCount() const { return fields_.size() + 1; }

  // Whether no quoted section would be open if the record ended here.
  bool Balanced() const { return !inQuotes_ || closingQuotePending_; }

  // Whether the record, if it ended here, would be balanced with `width` fields, blank fields past
  // them not counted.
  bool Fits(std::size_t width) {
    return Balanced() && (FieldCount() == width || (FieldCount() > width && FilledWidth() <= width));
  }

  // Whether the record, if it ended here, would be balanced with `width` fields or more.
  bool Complete(std::size_t width) const { return Balanced() && FieldCount() >= width; }

  // Ends the record and gives its fields.
  FlexibleSplit Finish() {
    if (closingQuotePending_) CloseSection();
    FlexibleSplit result;
    result.balanced = !inQuotes_;
    fields_.push_back(std::move(current_));
    result.fields = std::move(fields_);
    return result;
  }

 private:
  char32_t separator_;
  std::u32string_view quotes_;
  std::vector<std::string> fields_;
  std::string current_;
  bool atFieldStart_ = true;
  bool inQuotes_ = false;
  char32_t openQuote_ = 0;
  // The opening quote character was seen inside a quoted section; the next character decides
  // whether it is a doubled quote or the end of the section.
  bool closingQuotePending_ = false;
  // The separator as UTF-8.
  std::string separatorBytes_;
  // The number of finished fields up to the last one that is not blank.
  std::size_t filledFields_ = 0;
  // Whether the current field holds a character that is no white space, and how many of its
  // leading bytes are known to be white space.
  bool currentFilled_ = false;
  std::size_t blankUpTo_ = 0;
  // See JoinedAfter.
  std::optional<std::size_t> joinedAfter_;

  // Whether the current field holds a character that is no white space; what was found blank is
  // not looked at again, so that a field that grows line by line is scanned once.
  bool CurrentFilled() {
    while (!currentFilled_ && blankUpTo_ < current_.size()) {
      std::size_t size = 1;
      const char32_t c = core::DecodeRune(std::string_view(current_).substr(blankUpTo_), size);
      currentFilled_ = !core::IsSpace(c);
      if (!currentFilled_) blankUpTo_ += std::max<std::size_t>(size, 1);
    }
    return currentFilled_;
  }

  // The number of fields, if the record ended here, up to the last one that is not blank.
  std::size_t FilledWidth() { return CurrentFilled() ? fields_.size() + 1 : filledFields_; }

  // Length of the leading bytes of `text` that only go into the current field.
  std::size_t PlainRun(std::string_view text) const {
    if (closingQuotePending_) return 0;
    std::size_t end = std::string_view::npos;
    if (inQuotes_) {
      if (openQuote_ >= 0x80) return 0;
      end = text.find(static_cast<char>(openQuote_));
    } else if (!atFieldStart_ && separator_ < 0x80) {
      end = text.find(static_cast<char>(separator_));
    } else {
      return 0;
    }
    return end == std::string_view::npos ? text.size() : end;
  }

  void CloseSection() {
    closingQuotePending_ = false;
    inQuotes_ = false;
    atFieldStart_ = false;
  }

  // Whether the apostrophes of `text` from `at` on end a cell: the separator, a line end or the
  // end of the text follows them.
  static bool EndsCell(std::string_view text, std::size_t at, std::string_view separator) {
    return at == text.size() || text[at] == '\n' || text.substr(at).starts_with(separator);
  }

  // The end of the run of apostrophes in `text` that begins at `at`.
  static std::size_t RunEnd(std::string_view text, std::size_t at) {
    const std::size_t end = text.find_first_not_of('\'', at);
    return end == std::string_view::npos ? text.size() : end;
  }

  // Whether an apostrophe at a field's start, followed by `text` from `after` on, opens a quoted
  // section: only when the section closes on the same line, its closing apostrophe (the first not
  // doubled) followed by the separator, the line's end or the end of the text. Otherwise (as in
  // 's-Hertogenbosch or 't Hooft) it is an ordinary character. Each look stops at the first odd
  // run of apostrophes, so the looks of one line scan it about once, however many of its cells
  // begin with one.
  static bool ApostropheCloses(std::string_view text, std::size_t after, std::string_view separator) {
    // Apostrophes pair up; the last of an odd run closes.
    for (std::size_t from = after;;) {
      const std::size_t end = RunEnd(text, from);
      if ((end - from) % 2 == 1) return EndsCell(text, end, separator);
      const std::size_t next = text.find_first_of("'\n", end);
      if (next == std::string_view::npos || text[next] == '\n') return false;
      from = next;
    }
  }

  // Takes character `c`, the `size` bytes of `text` at `at`.
  void Step(char32_t c, std::string_view text, std::size_t at, std::size_t size) {
    const std::string_view bytes = text.substr(at, size);
    if (closingQuotePending_) {
      closingQuotePending_ = false;
      if (c == openQuote_) {
        current_.append(bytes);
        return;
      }
      CloseSection();
    }
    if (inQuotes_) {
      if (c == openQuote_) {
        closingQuotePending_ = true;
      } else {
        current_.append(bytes);
      }
      return;
    }
    if (atFieldStart_ && quotes_.find(c) != std::u32string_view::npos &&
        (c != U'\'' || ApostropheCloses(text, at + size, separatorBytes_))) {
      inQuotes_ = true;
      openQuote_ = c;
      return;
    }
    if (c == separator_) {
      if (CurrentFilled()) filledFields_ = fields_.size() + 1;
      fields_.push_back(std::move(current_));
      current_.clear();
      currentFilled_ = false;
      blankUpTo_ = 0;
      atFieldStart_ = true;
      return;
    }
    current_.append(bytes);
    if (!(c == U' ' || c == U'\t' || c == U'\v' || c == U'\f' || c == U'\r')) atFieldStart_ = false;
  }
};

std::size_t CountChar(std::string_view s, char c) {
  return static_cast<std::size_t>(std::count(s.begin(), s.end(), c));
}

// Normalises line ends to LF.
std::string ToLineFeeds(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < in.size() && in[i + 1] == '\n') ++i;
    } else {
      out.push_back(in[i]);
    }
  }
  return out;
}

bool IsBlank(std::string_view line) { return core::TrimSpace(line).empty(); }

// Appends a line end and a finished line to the output, line feeds inside quoted fields as CR LF.
void AppendOutputLine(std::string& out, std::string_view line) {
  out += "\r\n";
  for (std::size_t lf; (lf = line.find('\n')) != std::string_view::npos;) {
    out.append(line.substr(0, lf));
    out += "\r\n";
    line.remove_prefix(lf + 1);
  }
  out.append(line);
}

bool IsEdgeBlank(char c) { return c == ' ' || c == '\t'; }

// The number of fields up to the last one that is not blank.
std::size_t FilledWidth(const std::vector<std::string>& fields) {
  std::size_t width = fields.size();
  while (width > 0 && IsBlank(fields[width - 1])) --width;
  return width;
}

// The quote characters of `quotes` but the apostrophe: those of a row read as it stands.
std::u32string WithoutApostrophe(std::u32string_view quotes) {
  std::u32string kept;
  for (const char32_t c : quotes) {
    if (c != U'\'') kept.push_back(c);
  }
  return kept;
}

// One record gathered from input lines, split twice as it grows: as it stands (apostrophes are
// ordinary characters) and, when the text holds apostrophes, with an apostrophe at a cell's start
// opening a quoted section.
class PendingRecord {
 public:
  PendingRecord(char32_t separator, std::u32string_view quotes, std::u32string_view plainQuotes)
      : asItStands_(separator, plainQuotes) {
    if (quotes.size() != plainQuotes.size()) withApostrophes_.emplace(separator, quotes);
  }

  // Scans the record's first line (see FlexibleSplitter::Feed).
  void Feed(std::string_view text) {
    asItStands_.Feed(text);
    if (withApostrophes_) withApostrophes_->Feed(text);
  }

  // Scans a further line of the record (see FlexibleSplitter::NextLine).
  void NextLine(std::string_view line) {
    asItStands_.NextLine(line);
    if (withApostrophes_) withApostrophes_->NextLine(line);
  }

  // The reading the record is written by, or null while it is to gather more lines (only when not
  // `final`). Where both readings give the header's `width` of fields (blank fields past them not
  // counted), `both` picks one; else the record as it stands is taken only when it gives that
  // width and the apostrophe reading does not (it would join cells or take in the next line).
  // Else the record is complete once a reading is balanced and as wide as the header, or at the
  // end of the input.
  FlexibleSplitter* Reading(std::size_t width, bool final, ApostropheReading both) {
    FlexibleSplitter& read = withApostrophes_ ? *withApostrophes_ : asItStands_;
    if (withApostrophes_ && asItStands_.Fits(width) && (both == ApostropheReading::AsItStands || !read.Fits(width)))
      return &asItStands_;
    if (final || read.Complete(width)) return &read;
    return nullptr;
  }

 private:
  FlexibleSplitter asItStands_;
  std::optional<FlexibleSplitter> withApostrophes_;
};

// Gathers input lines into complete records and writes them as strict CSV lines; notes the first
// record with a surplus (see CSVSurplus), the first with too few fields (CSVShortRow), the first
// joined from lines (CSVJoinedRows) and the line each record starts on when asked to.
class Repairer {
 public:
  Repairer(char separator, std::u32string quotes, std::size_t headerWidth, std::size_t namedWidth, std::string& out,
           const CSVRepairOptions& options)
      : separator_(separator),
        quotes_(std::move(quotes)),
        plainQuotes_(WithoutApostrophe(quotes_)),
        width_(headerWidth),
        named_(namedWidth),
        out_(out),
        surplus_(options.surplus),
        shortRow_(options.shortRow),
        joined_(options.joined),
        lines_(options.lines),
        both_(options.apostrophes) {}

  // Adds input line number `number` (from 1).
  void AddLine(std::string_view line, std::size_t number) {
    if (!pending_ && IsBlank(line)) return;
    if (!pending_ && IsCleanRecord(line)) {
      // A clean line has the header's width: only a header with blank cells at its end leaves
      // room for a surplus there.
      if (Watching() && named_ < width_)
        NoteSurplus(splitCSVLineFlexible(line, Separator(), plainQuotes_).fields, number);
      if (lines_ != nullptr) lines_->push_back(number);
      AppendOutputLine(out_, line);
      return;
    }
    if (!pending_) {
      pending_.emplace(Separator(), quotes_, plainQuotes_);
      pendingLine_ = number;
      pending_->Feed(line);
    } else {
      pending_->NextLine(line);
    }
    if (!IsBlank(line)) lastLine_ = number;
    Emit(false);
  }

  void Finish() { Emit(true); }

 private:
  char separator_;
  std::u32string quotes_;
  std::u32string plainQuotes_;
  std::size_t width_;
  std::size_t named_;
  std::string& out_;
  std::optional<CSVSurplus>* surplus_;
  std::optional<CSVShortRow>* shortRow_;
  std::optional<CSVJoinedRows>* joined_;
  CSVRecordLines* lines_;
  ApostropheReading both_;
  std::optional<PendingRecord> pending_;
  // The first line of the pending record and its last line that is not blank.
  std::size_t pendingLine_ = 0;
  std::size_t lastLine_ = 0;

  char32_t Separator() const { return static_cast<unsigned char>(separator_); }

  // Whether a surplus is still to be looked for.
  bool Watching() const { return surplus_ != nullptr && !surplus_->has_value(); }

  // Notes the record of `fields` that starts on line `number` when no earlier record was noted and
  // it has more fields than the header, blank ones too, or fills one under the header's blank
  // cells at its end.
  void NoteSurplus(const std::vector<std::string>& fields, std::size_t number) {
    if (!Watching()) return;
    if (fields.size() > width_) {
      *surplus_ = CSVSurplus{number, fields.size(), width_};
    } else if (const std::size_t filled = FilledWidth(fields); filled > named_) {
      *surplus_ = CSVSurplus{number, filled, named_};
    }
  }

  // Notes the record of `fields` that starts on line `number` when no earlier record was noted and
  // it has fewer fields than the header's filled ones. Only the input's last record can: a shorter
  // one gathers the lines after it.
  void NoteShortRow(const std::vector<std::string>& fields, std::size_t number) {
    if (shortRow_ != nullptr && !shortRow_->has_value() && fields.size() < named_)
      *shortRow_ = CSVShortRow{number, fields.size(), named_};
  }

  // Notes the pending record when no earlier record was noted and the repair joined lines into it
  // outside a quoted section after `cells` fields.
  void NoteJoined(std::optional<std::size_t> cells) {
    if (joined_ != nullptr && !joined_->has_value() && cells)
      *joined_ = CSVJoinedRows{pendingLine_, lastLine_, *cells, width_};
  }

  // Whether a line already is one strict record: exactly the header's number of fields, no
  // quote character, and no field with a blank at its edge. Such a line is written unchanged.
  bool IsCleanRecord(std::string_view line) const {
    if (line.find_first_of("\"'\r") != std::string_view::npos) return false;
    std::size_t fields = 1;
    bool atStart = true;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (c == separator_) {
        if (i > 0 && IsEdgeBlank(line[i - 1])) return false;
        ++fields;
        atStart = true;
        continue;
      }
      if (atStart && IsEdgeBlank(c)) return false;
      atStart = false;
    }
    return fields == width_ && !IsEdgeBlank(line.back());
  }

  // Drops the fields past the header's width when all of them are blank: a row that ends in more
  // separators than the header (as some programs write it) holds nothing more.
  void DropBlankSurplus(std::vector<std::string>& fields) const {
    if (fields.size() <= width_) return;
    const auto blank = [](const std::string& field) { return IsBlank(field); };
    if (std::all_of(fields.begin() + static_cast<std::ptrdiff_t>(width_), fields.end(), blank)) fields.resize(width_);
  }

  void Emit(bool final) {
    if (!pending_) return;
    FlexibleSplitter* reading = pending_->Reading(width_, final, both_);
    if (reading == nullptr) return;
    if (!reading->Balanced()) reading->Feed("\"");
    NoteJoined(reading->JoinedAfter());
    std::vector<std::string> fields = reading->Finish().fields;
    pending_.reset();
    if (lines_ != nullptr) lines_->push_back(pendingLine_);
    NoteSurplus(fields, pendingLine_);
    NoteShortRow(fields, pendingLine_);
    DropBlankSurplus(fields);
    if (fields.size() < width_) fields.resize(width_);
    if (fields.size() > width_) {
      std::string last = std::move(fields[width_ - 1]);
      for (std::size_t i = width_; i < fields.size(); ++i) {
        last.push_back(separator_);
        last += fields[i];
      }
      fields.resize(width_);
      fields[width_ - 1] = std::move(last);
    }
    AppendOutputLine(out_, sanitizeCSVFields(fields, separator_));
  }
};

}  // namespace

FlexibleSplit splitCSVLineFlexible(std::string_view line, char32_t separator, std::u32string_view quotes) {
  FlexibleSplitter splitter(separator, quotes);
  splitter.Feed(line);
  return splitter.Finish();
}

std::string sanitizeCSVField(std::string_view field, char separator, char quote) {
  if (field.empty()) return {};
  std::string normalised;
  std::string_view text = field;
  if (field.find('\r') != std::string_view::npos) {
    normalised = ToLineFeeds(field);
    text = normalised;
  }
  const bool needsQuoting = text.find(separator) != std::string::npos || text.find('\n') != std::string::npos ||
                            text.front() == ' ' || text.front() == '\t' || text.back() == ' ' || text.back() == '\t';
  const bool hasQuote = text.find(quote) != std::string::npos;
  if (!hasQuote && !needsQuoting) return std::string(text);
  std::string out(1, quote);
  for (char c : text) {
    if (c == quote) out.push_back(quote);
    out.push_back(c);
  }
  out.push_back(quote);
  return out;
}

std::string sanitizeCSVFields(const std::vector<std::string>& fields, char separator) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out.push_back(separator);
    out += sanitizeCSVField(fields[i], separator, '"');
  }
  return out;
}

std::string PreProcessCSV(std::string_view input, const CSVRepairOptions& options) {
  if (options.surplus != nullptr) options.surplus->reset();
  if (options.shortRow != nullptr) options.shortRow->reset();
  if (options.joined != nullptr) options.joined->reset();
  if (options.lines != nullptr) options.lines->clear();
  if (input.empty()) return std::string(input);
  std::string normalised;
  std::string_view text = input;
  if (input.find('\r') != std::string_view::npos) {
    normalised = ToLineFeeds(input);
    text = normalised;
  }

  std::vector<std::string_view> inputLines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      inputLines.emplace_back(text.data() + start, text.size() - start);
      break;
    }
    inputLines.emplace_back(text.data() + start, end - start);
    start = end + 1;
  }

  const std::string_view header = inputLines.front();
  const char separator = CountChar(header, ',') > CountChar(header, ';') ? ',' : ';';
  std::u32string quotes;
  if (text.find('"') != std::string::npos) quotes.push_back(U'"');
  if (text.find('\'') != std::string::npos) quotes.push_back(U'\'');
  // The header is read as it stands, as the strict reader reads the line that is written for it.
  const std::vector<std::string> headerFields =
      splitCSVLineFlexible(header, static_cast<unsigned char>(separator), WithoutApostrophe(quotes)).fields;
  const std::size_t width = std::max<std::size_t>(1, headerFields.size());
  const std::size_t named = std::max<std::size_t>(1, FilledWidth(headerFields));

  std::string out;
  out.reserve(input.size() + input.size() / 8);
  out.append(header);
  Repairer repairer(separator, quotes, width, named, out, options);
  for (std::size_t i = 1; i < inputLines.size(); ++i) repairer.AddLine(inputLines[i], i + 1);
  repairer.Finish();
  return out;
}

}  // namespace dz::recordio
