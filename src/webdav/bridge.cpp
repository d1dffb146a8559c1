#include "webdav/bridge.h"

#include "webdav/office_temp_dir.h"

namespace dz::webdav {

Bridge MakeBridge(bool) {
  return Bridge{[](const HttpRequest&) {
                  return HttpResponse{501, {{"Content-Type", "text/plain; charset=utf-8"}},
                                      "the file bridge is not built yet", false};
                },
                CreateOfficeTempDir()};
}

}  // namespace dz::webdav
