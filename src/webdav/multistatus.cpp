/*
 * Builds the multistatus body as one string in order. The constructor writes the declaration and
 * root start tag, each Add call appends one complete response, and Finish closes the root and
 * moves the string out, which leaves the writer spent.
 */
#include "webdav/multistatus.h"

#include "core/fmt.h"
#include "webdav/dav_xml.h"
#include "webdav/http_meta.h"

namespace dz::webdav {

std::string StatusLine(int status) { return core::Sprintf("HTTP/1.1 %d %s", status, StatusText(status)); }

MultistatusWriter::MultistatusWriter() {
  out_ = kXmlDeclaration;
  out_ += "<D:multistatus xmlns:D=\"DAV:\">";
}

// The href is escaped, but PropXml is appended as given, so it must already be well-formed XML.
void MultistatusWriter::OpenResponse(std::string_view href) {
  out_ += "<D:response><D:href>";
  AppendEscaped(out_, href);
  out_ += "</D:href>";
}

void MultistatusWriter::AddPropstats(std::string_view href, const std::vector<Propstat>& propstats) {
  OpenResponse(href);
  for (const Propstat& propstat : propstats) {
    out_ += "<D:propstat><D:prop>";
    out_ += propstat.PropXml;
    out_ += "</D:prop><D:status>";
    out_ += StatusLine(propstat.Status);
    out_ += "</D:status></D:propstat>";
  }
  out_ += "</D:response>";
}

void MultistatusWriter::AddStatus(std::string_view href, int status) {
  OpenResponse(href);
  out_ += "<D:status>";
  out_ += StatusLine(status);
  out_ += "</D:status></D:response>";
}

std::string MultistatusWriter::Finish() {
  out_ += "</D:multistatus>\n";
  return std::move(out_);
}

}  // namespace dz::webdav
