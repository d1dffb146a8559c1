#pragma once

#include <concepts>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/fmt.h"
#include "model/export.h"
#include "recordio/validation.h"
#include "webdav/file_system.h"
#include "webdav/record_codec.h"
#include "webdav/resource_gateway.h"

namespace dz::webdav {

// What a table file needs of a resource handler over record type T: `Export(nullptr)` gives all
// records of the resource (no export options), and `Import(records)` validates the records and
// sends them to the server in one request. client::ClientHandler<T> is one.
template <class H, class T>
concept ExportImportHandler = requires(const H& handler, const std::vector<T>& records) {
  { handler.Export(static_cast<const model::ExportOptions*>(nullptr)) } -> std::same_as<core::Result<std::vector<T>>>;
  { handler.Import(records) } -> std::convertible_to<core::Status>;
};

// The gateway of one resource over its resource handler H and record type T: exports are encoded
// and imports decoded in the table-file formats, with the log lines and error texts of the
// virtual file system. `plural` is the word in those texts ("accounts").
template <class T, class H>
  requires ExportImportHandler<H, T>
class GatewayFor : public ResourceGateway {
 public:
  // A gateway whose handler is made from `handlerArgs`; `language` gives the language in which
  // records are validated.
  template <class... HandlerArgs>
  GatewayFor(std::string plural, std::function<std::string()> language, HandlerArgs&&... handlerArgs)
      : handler_(std::forward<HandlerArgs>(handlerArgs)...), plural_(std::move(plural)), language_(std::move(language)) {}

  // See ResourceGateway.
  core::Result<std::string> Export(std::string_view format) override {
    auto records = handler_.Export(nullptr);
    if (!records) return core::Fail(core::Errorf("failed to export %s from server: %w", plural_, records.error()));
    auto bytes = EncodeRecords(recordio::View(*records), format, plural_);
    if (!bytes) return bytes;
    core::console::Printf("[virtualfs] generated %s.%s with %d %s from server\n", plural_, format, records->size(),
                          plural_);
    return bytes;
  }

  // See ResourceGateway. The records are validated here first, so that records the server would
  // never get are told apart from a failure of the server.
  core::Status Import(std::string_view bytes, std::string_view format) override {
    std::vector<T> records;
    if (auto decoded = DecodeRecords(recordio::MutableView(records), bytes, format); !decoded) {
      return core::Fail(AsConflict(decoded.error()));
    }
    if (records.empty()) return core::Fail(AsConflict(core::Errorf("no %s to import", plural_)));
    if (auto valid = recordio::ValidateAllIfPossible(language_(), records); !valid) {
      return core::Fail(AsConflict(core::Errorf("failed to import %s to server: %w", plural_, valid.error())));
    }
    if (auto sent = handler_.Import(records); !sent) {
      return core::Fail(AsBadGateway(core::Errorf("failed to import %s to server: %w", plural_, sent.error())));
    }
    core::console::Printf("[virtualfs] successfully imported %d %s to server\n", records.size(), plural_);
    return {};
  }

 private:
  H handler_;
  const std::string plural_;
  const std::function<std::string()> language_;
};

}  // namespace dz::webdav
