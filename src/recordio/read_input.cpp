#include "recordio/read_input.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/fmt.h"
#include "recordio/csv_reader.h"
#include "recordio/formats.h"
#include "recordio/output.h"
#include "recordio/table_limits.h"

namespace dz::recordio {
namespace {

core::Result<std::string> ReadAll(std::istream& in) {
  std::string bytes;
  if (auto status = AppendStream(in, bytes); !status) return core::Fail(status.error());
  return bytes;
}

core::Result<std::string> ReadFile(std::string_view fileName) {
  const std::string name(fileName);
  std::ifstream file{name, std::ios::binary};
  if (!file) return core::Fail(core::Errorf("open %s: %s", fileName, std::strerror(errno)));
  // A directory opens like a file but cannot be read.
  std::error_code ignored;
  if (std::filesystem::is_directory(name, ignored))
    return core::Fail(core::Errorf("read %s: is a directory", fileName));
  // A regular file too large is refused before it is read; other files meet the cap while reading.
  if (const auto size = std::filesystem::file_size(name, ignored); !ignored && size > kMaxInputBytes) {
    return core::Fail(core::Errorf("read %s: %w", fileName, InputTooLargeError()));
  }
  auto bytes = ReadAll(file);
  if (!bytes) return core::Fail(core::Errorf("read %s: %w", fileName, bytes.error()));
  return bytes;
}

// Decodes with one reader, or wraps its error as "invalid <name>: %w"; an input that is well
// formed but holds more than its size allows keeps its own error.
core::Status Decode(core::Status status, std::string_view name) {
  if (status || IsSizeLimitError(status.error())) return status;
  return core::Fail(core::Errorf("invalid %s: %w", name, status.error()));
}

// Reads `input` with the import reader the format table gives `format`.
core::Status ReadAs(std::string_view format, MutView target, std::string_view input) {
  return FindFormat(format, FormatUse::Import)->read(target, input);
}

// The guessing chain of the "human" format: the first reader that accepts the input wins, CSV
// last, when a header names a column, and only once `check` passed the table. A reader that finds
// the input well formed but too large for what it holds, and a check that refuses the table, end
// the chain with their error.
core::Status DecodeAnyFormat(MutView target, std::string_view input, const TableCheck& check) {
  const auto readers = {
      +[](MutView t, std::string_view in) { return ReadAs("json", t, in); },
      +[](MutView t, std::string_view in) { return ReadAs("yaml", t, in); },
      +[](MutView t, std::string_view in) { return ReadAs("xml", t, in); },
  };
  for (const auto read : readers) {
    auto status = read(target, input);
    if (status) return {};
    target.type->clear(target.data);
    if (IsSizeLimitError(status.error())) return status;
  }
  auto table = ReadCSVInto(target, input, {}, TableOptions{TableSource::CSV, true});
  if (table) {
    if (check) table = check("csv", input);
    if (!table) target.type->clear(target.data);
    return table;
  }
  target.type->clear(target.data);
  if (IsSizeLimitError(table.error())) return table;
  return core::Fail(core::NewError("input is neither valid JSON nor YAML nor CSV nor XML"));
}

}  // namespace

core::Error InputTooLargeError(std::size_t maxBytes) {
  if (maxBytes % (1u << 20) != 0) return core::Errorf("input too large: more than %d bytes", maxBytes);
  return core::Errorf("input too large: more than %d MiB", maxBytes >> 20);
}

core::Status AppendStream(std::istream& in, std::string& out, std::size_t maxBytes) {
  // The bytes are gathered in blocks and joined once at the end: a growing string would hold its
  // old and its new buffer at once, twice what the input takes.
  // A block takes one allocation of 1 MiB, its end marker included.
  constexpr std::size_t kBlockBytes = (1u << 20) - 1;
  std::vector<std::string> blocks;
  std::size_t total = 0;
  char chunk[1 << 16];
  // istream::read turns a failing buffer into badbit, where iterating the buffer would throw.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    const auto n = static_cast<std::size_t>(in.gcount());
    if (out.size() + total + n > maxBytes) return core::Fail(InputTooLargeError(maxBytes));
    if (blocks.empty() || blocks.back().size() + n > kBlockBytes) blocks.emplace_back().reserve(kBlockBytes);
    blocks.back().append(chunk, n);
    total += n;
  }
  if (in.bad()) return core::Fail(core::NewError("read error"));
  out.reserve(out.size() + total);
  for (std::string& block : blocks) {
    out += block;
    std::string().swap(block);
  }
  return {};
}

core::Status ReadInputInto(MutView target, std::string_view format, std::string_view fileName,
                           std::istream& stdinStream, const TableCheck& check) {
  std::string chosen(format);
  core::Result<std::string> input;
  if (!fileName.empty()) {
    input = ReadFile(fileName);
    if (!input) return core::Fail(core::Errorf("error reading file %s: %w", fileName, input.error()));
    chosen = GuessFormatByExtension(format, fileName);
  } else {
    input = ReadAll(stdinStream);
    if (!input) return core::Fail(core::Errorf("error reading stdin: %w", input.error()));
  }

  if (chosen == "human" || chosen.empty()) return DecodeAnyFormat(target, *input, check);
  const RecordFormat* encoding = FindFormat(chosen, FormatUse::Import);
  if (encoding == nullptr) return core::Fail(core::Errorf("unknown format: %s", chosen));
  if (check && (encoding->name == "csv" || encoding->name == "xlsx")) {
    if (auto checked = check(encoding->name, *input); !checked) return checked;
  }
  return Decode(encoding->read(target, *input), encoding->readerName);
}

}  // namespace dz::recordio
