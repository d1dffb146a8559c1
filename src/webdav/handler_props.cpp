#include <fcntl.h>

#include "core/unicode.h"
#include "webdav/dav_bodies.h"
#include "webdav/dav_path.h"
#include "webdav/handler.h"
#include "webdav/handler_internal.h"
#include "webdav/live_properties.h"
#include "webdav/multistatus.h"

namespace dz::webdav {

using detail::PlainResponse;
using detail::XmlResponse;

namespace {

// Appends the name of a property as an empty element.
void AppendEmpty(std::string& out, const XmlName& name) {
  if (name.Space == kDavNamespace) {
    out += "<D:" + name.Local + "/>";
  } else {
    AppendElement(out, name, "");
  }
}

// The properties of one resource for a PROPFIND, grouped by status.
std::vector<Propstat> PropstatsFor(const PropfindRequest& request, const ResourceState& resource,
                                   const std::map<XmlName, std::string>& dead) {
  Propstat found{200, ""};
  Propstat missing{404, ""};
  switch (request.Form) {
    case PropfindRequest::Kind::AllProp:
      for (std::string_view live : LivePropertyNames()) AppendLiveProperty(found.PropXml, live, resource);
      for (const auto& [name, value] : dead) AppendElement(found.PropXml, name, value);
      break;
    case PropfindRequest::Kind::PropName: {
      for (std::string_view live : LivePropertyNames()) {
        std::string probe;
        if (AppendLiveProperty(probe, live, resource)) found.PropXml += "<D:" + std::string(live) + "/>";
      }
      for (const auto& [name, value] : dead) AppendEmpty(found.PropXml, name);
      break;
    }
    case PropfindRequest::Kind::Prop:
      for (const XmlName& name : request.Names) {
        if (IsLiveProperty(name) && AppendLiveProperty(found.PropXml, name.Local, resource)) continue;
        if (auto it = dead.find(name); it != dead.end() && !IsLiveProperty(name)) {
          AppendElement(found.PropXml, name, it->second);
        } else {
          AppendEmpty(missing.PropXml, name);
        }
      }
      break;
  }
  std::vector<Propstat> out;
  if (!found.PropXml.empty() || missing.PropXml.empty()) out.push_back(std::move(found));
  if (!missing.PropXml.empty()) out.push_back(std::move(missing));
  return out;
}

}  // namespace

Response Handler::Propfind(const Call& call) const {
  int depth = -1;  // infinity
  if (auto header = call.Req.Header("Depth")) {
    if (*header == "0") {
      depth = 0;
    } else if (*header == "1") {
      depth = 1;
    } else if (!core::EqualFoldAscii(*header, "infinity")) {
      return PlainResponse(400, "invalid Depth header");
    }
  }
  auto request = ParsePropfind(call.Req.Body);
  if (!request) return detail::BodyRefusal(request.error());
  if (HiddenFromClient(call, call.Path)) return PlainResponse(404);
  // A file whose content cannot be made now is answered with that failure, never as missing: a
  // client that mirrors the folder would delete its copy.
  const core::Result<FileInfo> root = fs_->Stat(call.Path);
  if (!root) return detail::ErrorResponse(root.error());

  MultistatusWriter writer;
  // Walks the tree breadth-first, one level per step, down to the depth asked for.
  std::vector<std::pair<std::string, FileInfo>> level{{call.Path, *root}};
  for (int step = 0; !level.empty(); ++step) {
    std::vector<std::pair<std::string, FileInfo>> next;
    for (const auto& [path, info] : level) {
      ResourceState resource{path, info, {}};
      for (ActiveLock& lock : locks_->Covering(path)) {
        std::string rootHref = Href(lock.Details.Root, lock.Details.Root == path && info.IsDir);
        resource.Locks.push_back({std::move(lock), std::move(rootHref)});
      }
      writer.AddPropstats(Href(path, info.IsDir), PropstatsFor(*request, resource, deadProperties_.Get(path)));
      if (!info.IsDir || (depth >= 0 && step >= depth)) continue;
      auto dir = fs_->OpenFile(path, O_RDONLY, 0);
      if (!dir) return detail::ErrorResponse(dir.error());
      auto entries = (*dir)->Readdir(0);
      (void)(*dir)->Close();
      // A listing that leaves out entries it could not make would tell of files that are gone.
      if (!entries) return detail::ErrorResponse(entries.error());
      for (FileInfo& entry : *entries) {
        std::string entryPath = JoinPath(path, entry.Name);
        if (!HiddenFromClient(call, entryPath)) next.emplace_back(std::move(entryPath), std::move(entry));
      }
    }
    level = std::move(next);
  }
  return XmlResponse(207, writer.Finish());
}

Response Handler::Proppatch(const Call& call) const {
  // Properties are stored by name: what the name is needs no current content.
  if (!LookupPath(call.Path)) return PlainResponse(404);
  LockHold hold;
  if (auto refused = ConfirmLocks(call, {{call.Path, false}}, hold)) return *refused;
  auto changes = ParseProppatch(call.Req.Body);
  if (!changes) return detail::BodyRefusal(changes.error());

  // The changes are made all together or not at all: one protected property fails the others.
  Propstat applied{200, ""}, forbidden{403, ""}, dependent{424, ""};
  for (const PropertyChange& change : *changes) {
    AppendEmpty(IsLiveProperty(change.Name) ? forbidden.PropXml : dependent.PropXml, change.Name);
  }
  std::vector<Propstat> propstats;
  if (forbidden.PropXml.empty()) {
    if (auto stored = deadProperties_.Apply(call.Path, *changes); !stored)
      return PlainResponse(413, stored.error().Text());
    applied.PropXml = std::move(dependent.PropXml);
    propstats.push_back(std::move(applied));
  } else {
    propstats.push_back(std::move(forbidden));
    if (!dependent.PropXml.empty()) propstats.push_back(std::move(dependent));
  }
  MultistatusWriter writer;
  const std::optional<FileInfo> info = LookupPath(call.Path);
  writer.AddPropstats(Href(call.Path, info && info->IsDir), propstats);
  return XmlResponse(207, writer.Finish());
}

}  // namespace dz::webdav
