#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dz::webdav {

// The properties of one resource that share a status.
struct Propstat {
  // The status of these properties (200, 404, 403, 424, ...).
  int Status = 200;
  // The property elements, serialised; "D:" is bound to "DAV:" where they are written.
  std::string PropXml;
};

// Writes a 207 Multi-Status body: one response per resource, each with a status or propstats.
class MultistatusWriter {
 public:
  // Starts the document.
  MultistatusWriter();
  // Adds a resource's properties, grouped by status.
  void AddPropstats(std::string_view href, const std::vector<Propstat>& propstats);
  // Adds a resource with one status for all of it.
  void AddStatus(std::string_view href, int status);
  // Ends the document and returns it.
  std::string Finish();

 private:
  void OpenResponse(std::string_view href);
  std::string out_;
};

// The status line of a multistatus status element: "HTTP/1.1 404 Not Found".
std::string StatusLine(int status);

// The XML declaration that starts every body.
inline constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

}  // namespace dz::webdav
