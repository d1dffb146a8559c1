/*
 * Registers Service's members with the record layer. Unlike the registration records, its CSV
 * names are the same camelCase as the JSON names, and every member carries a list tag. FieldConfig
 * has no CSV name, and ShortName, FieldConfig and SortOrder have no heading.
 */
#include "model/dto/service.h"

DZ_DESCRIBE_RECORD(dz::model::dto, Service) {
  using R = dz::model::dto::Service;
  b.part<&R::key>(R"(json:",inline" yaml:",inline")")
      .field<&R::Name>(R"(json:"name" yaml:"name" csv:"name" list:"name" human:"Name")")
      .field<&R::ShortName>(R"(json:"shortName" yaml:"shortName" csv:"shortName" list:"shortName")")
      .field<&R::Description>(
          R"(json:"description" yaml:"description" csv:"description" list:"description" human:"Description")")
      .field<&R::Optional>(R"(json:"optional" yaml:"optional" csv:"optional" list:"optional" human:"Optional")")
      .field<&R::FieldConfig>(R"(json:"fieldConfig" yaml:"fieldConfig" list:"fieldConfig")")
      .field<&R::SortOrder>(R"(json:"sortOrder" yaml:"sortOrder" csv:"sortOrder" list:"sortOrder")");
}
