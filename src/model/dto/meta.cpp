/*
 * Converts bookkeeping data between the model and its transfer form with one field-copying
 * template, used in both directions, and describes the fields of the transfer form.
 */
#include "model/dto/meta.h"

#include "model/dto/platform_log.h"

namespace dz::model::dto {

namespace {

// Copies the twelve fields the transfer form shares with the model's bookkeeping data.
template <class From, class To>
void CopyShared(const From& from, To& to) {
  // Works for any pair of types with these twelve members. A field added to both types is carried
  // over only once it is added here, and the tag list is copied whole.
  to.ClientID = from.ClientID;
  to.PartnerID = from.PartnerID;
  to.AssigneeID = from.AssigneeID;
  to.OwnerID = from.OwnerID;
  to.Created = from.Created;
  to.CreatorID = from.CreatorID;
  to.Modified = from.Modified;
  to.ModifierID = from.ModifierID;
  to.Archived = from.Archived;
  to.Deleted = from.Deleted;
  to.REF = from.REF;
  to.Tags = from.Tags;
}

}  // namespace

// Overwrites all twelve fields, so any field the model leaves unset is cleared here as well.
core::Status Meta::FromModel(const model::Meta& m) {
  CopyShared(m, *this);
  return {};
}

core::Status Meta::DtoToModel(model::Meta& m) const {
  PlatformLogger().Error("Meta To Model should not happen uncontrolled!");
  CopyShared(*this, m);
  return {};
}

}  // namespace dz::model::dto

DZ_DESCRIBE_RECORD(dz::model::dto, Meta) {
  using R = dz::model::dto::Meta;
  // Only JSON keys and labels are given here, with no YAML or CSV keys. Created and Modified lack
  // omitempty, unlike the other optional fields.
  b.part<&R::dto>()
      .field<&R::ClientID>(R"(json:"clientId,omitempty" human:"clientId")")
      .field<&R::PartnerID>(R"(json:"partnerId,omitempty" human:"partnerId")")
      .field<&R::AssigneeID>(R"(json:"assigneeId,omitempty" wide:"assigneeId")")
      .field<&R::OwnerID>(R"(json:"ownerId,omitempty")")
      .field<&R::Created>(R"(json:"created")")
      .field<&R::CreatorID>(R"(json:"creatorId,omitempty")")
      .field<&R::Modified>(R"(json:"modified")")
      .field<&R::ModifierID>(R"(json:"modifierId,omitempty")")
      .field<&R::Archived>(R"(json:"archived,omitempty")")
      .field<&R::Deleted>(R"(json:"deleted,omitempty")")
      .field<&R::REF>(R"(json:"ref,omitempty" list:"ref")")
      .field<&R::Tags>(R"(json:"tags,omitempty" list:"tags")");
}
