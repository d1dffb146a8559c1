/*
 * Describes the fields of a history entry; it has no key or reference part to inline.
 */
#include "model/dto/history_entry.h"

DZ_DESCRIBE_RECORD(dz::model::dto, HistoryEntry) {
  using R = dz::model::dto::HistoryEntry;
  // EntityType, AccountDisplayName and Value carry omitempty for JSON and YAML. EntityID and
  // EntityType get wide labels, while AccountID and Value get no label.
  b.field<&R::EntityID>(R"(json:"entityId" yaml:"entityId" csv:"entityId" wide:"EntityId")")
      .field<&R::Timestamp>(R"(json:"timestamp" yaml:"timestamp" csv:"timestamp" human:"Timestamp")")
      .field<&R::Type>(R"(json:"type" yaml:"type" csv:"type" human:"Type")")
      .field<&R::EntityType>(
          R"(json:"entityType,omitempty" yaml:"entityType,omitempty" csv:"entityType" wide:"Entity Type")")
      .field<&R::AccountID>(R"(json:"accountId" yaml:"accountId" csv:"accountId")")
      .field<&R::AccountDisplayName>(
          R"(json:"accountDisplayName,omitempty" yaml:"accountDisplayName,omitempty" csv:"accountDisplayName" human:"Account")")
      .field<&R::Value>(R"(json:"value,omitempty" yaml:"value,omitempty" csv:"value")");
}
