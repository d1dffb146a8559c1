/*
 * Implements Meta's display name and its archive and trash marks, and describes its members to the
 * record layer. Each member gets a JSON name, and all but created and modified are left out when
 * empty.
 */
#include "model/meta.h"

namespace dz::model {

std::string Meta::GetDisplayName() const {
  // An empty display name falls through to REF: DisplayName "" with REF "A-17" gives "A-17", and
  // both empty give "Entity".
  if (DisplayName && !DisplayName->empty()) return *DisplayName;
  if (REF && !REF->empty()) return *REF;
  return "Entity";
}

// Archiving an archived record overwrites the earlier time; Remove does the same with Deleted.
void Meta::Archive() { Archived = core::Now(); }

void Meta::Remove() { Deleted = core::Now(); }

}  // namespace dz::model

DZ_DESCRIBE_RECORD(dz::model, Meta) {
  using R = dz::model::Meta;
  // Only ClientID, PartnerID and AssigneeID carry table headings. The loaded records, Client
  // through Modifier, are also written under their own keys when set.
  b.field<&R::ClientID>(R"(json:"clientId,omitempty" human:"clientId")")
      .field<&R::PartnerID>(R"(json:"partnerId,omitempty" human:"partnerId")")
      .field<&R::AssigneeID>(R"(json:"assigneeId,omitempty" wide:"assigneeId")")
      .field<&R::OwnerID>(R"(json:"ownerId,omitempty")")
      .field<&R::Created>(R"(json:"created")")
      .field<&R::CreatorID>(R"(json:"creatorId,omitempty")")
      .field<&R::Modified>(R"(json:"modified")")
      .field<&R::ModifierID>(R"(json:"modifierId,omitempty")")
      .field<&R::Archived>(R"(json:"archived,omitempty")")
      .field<&R::Deleted>(R"(json:"deleted,omitempty")")
      .field<&R::REF>(R"(json:"ref,omitempty")")
      .field<&R::Hash>(R"(json:"hash,omitempty")")
      .field<&R::DisplayName>(R"(json:"displayName,omitempty")")
      .field<&R::Tags>(R"(json:"tags,omitempty")")
      .field<&R::Client>(R"(json:"client,omitempty")")
      .field<&R::Partner>(R"(json:"partner,omitempty")")
      .field<&R::Assignee>(R"(json:"assignee,omitempty")")
      .field<&R::Owner>(R"(json:"owner,omitempty")")
      .field<&R::Creator>(R"(json:"creator,omitempty")")
      .field<&R::Modifier>(R"(json:"modifier,omitempty")");
}
