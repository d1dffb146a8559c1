/*
 * Describes the reference part: its one field REF, keyed ref and labelled Referenz.
 */
#include "model/dto/base_model_ref.h"

DZ_DESCRIBE_RECORD(dz::model::dto, BaseModelRef) {
  using R = dz::model::dto::BaseModelRef;
  b.field<&R::REF>(R"(json:"ref" yaml:"ref" csv:"ref" human:"Referenz")");
}
