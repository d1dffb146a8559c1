#pragma once

#include <filesystem>

#include "webdav/http_types.h"

namespace dz::webdav {

// The file bridge of one serve run: the WebDAV handler over the virtual files and the private
// folder where it keeps office temporary files.
struct Bridge {
  // Answers the WebDAV requests.
  HttpHandler Handler;
  // The temporary folder; serve removes it when it stops.
  std::filesystem::path TempDir;
};

// Builds the file bridge; in read-only mode it refuses every change.
Bridge MakeBridge(bool readOnly);

}  // namespace dz::webdav
