#pragma once

#include <cstddef>
#include <memory>

#include "webdav/http_types.h"
#include "webdav/virtual_fs.h"

namespace dz::webdav {

// The file bridge of one serve run: the WebDAV handler over the virtual files of the current
// platform server.
struct Bridge {
  // Answers the WebDAV requests.
  HttpHandler Handler;
  // The virtual files; serve removes their temporary folder when it stops.
  std::shared_ptr<VirtualFS> Files;
  // The largest request body worth reading: the largest file that can be saved.
  std::size_t MaxBodyBytes = 0;
};

// Builds the file bridge over the resource handlers of accounts, partners, clients and tasks,
// printing the virtual file system's set-up lines; in read-only mode every write open of a table
// file is refused.
Bridge MakeBridge(bool readOnly);

}  // namespace dz::webdav
