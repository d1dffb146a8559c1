#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/error.h"
#include "recordio/text_spill.h"
#include "recordio/type_info.h"

namespace dz::recordio {

// The entry points that take a format name. Each spelling of a format says which of them accept it.
struct FormatUse {
  enum : unsigned {
    Console = 1u << 0,    // Print, which lower-cases the name first
    Export = 1u << 1,     // WriteOutput, exact spelling
    Import = 1u << 2,     // ReadInput, exact spelling
    Serve = 1u << 3,      // the table files of the serve bridge, exact spelling
    Extension = 1u << 4,  // a file name extension, lower-cased, that names the format
  };
};

// One spelling of a format's name and the entry points (FormatUse bits) that accept it.
struct FormatSpelling {
  std::string_view text;
  unsigned uses;
};

// A way to render records, and maybe to read them back.
struct RecordFormat {
  // The name the format goes by; a file name extension refines a vague format to it.
  std::string_view name;
  // Every spelling that names the format at some entry point.
  std::span<const FormatSpelling> spellings;
  // Renders a value with the format's default tag keys.
  core::Result<std::string> (*write)(ConstView value);
  // Decodes bytes into a value with the default tag keys; nullptr for a format that is never read.
  core::Status (*read)(MutView target, std::string_view bytes);
  // The reader's name in "invalid <name>: ..." (JSON for every JSON spelling).
  std::string_view readerName;
  // What a file of the format begins with (the UTF-8 byte-order mark of CSV).
  std::string_view fileMark;
  // Bytes that are not text: an export does not write them to standard output, and a resource
  // command given the exact name refuses to show its list in them.
  bool binary = false;
  // Renders like `write`, offering the text to `spill` record by record (Print writes it out as
  // it comes); nullptr for a format that is rendered whole. The formats that have it refuse a
  // value before its first record is rendered (only a JSON number that is no number, which no
  // record read from JSON holds, fails later).
  core::Status (*print)(ConstView value, std::string& out, TextSpill& spill) = nullptr;
};

// Every format, the console forms first.
std::span<const RecordFormat> RecordFormats();

// The format that `spelling` names for the entry point `use` (a FormatUse bit), or nullptr when
// that entry point does not know the spelling. Compares exactly; Print lower-cases before it asks.
const RecordFormat* FindFormat(std::string_view spelling, unsigned use);

// Whether `spelling`, compared exactly, names a binary format (the workbook, "xlsx").
bool IsBinaryFormat(std::string_view spelling);

}  // namespace dz::recordio
