/*
 * Holds the validation rules of the VQR records, which report findings into the validation context
 * instead of returning errors. The claim part hands its five amounts to a shared claim-sum check,
 * and VQR1 validates only that part. The postcode record checks its key and whether partner fields
 * come with a partner reference.
 */
#include "model/vqr/vqr_records.h"

#include "core/types/is_empty.h"
#include "model/dto/claim_sum.h"

namespace dz::model::vqr {

void VQRForderung::Validate(recordio::IValidationContext& ctx) const {
  // Principal, costs, interest, payments and total go together to dto::ValidateClaimSum with the
  // same context.
  dto::ValidateClaimSum(ctx, Hauptforderung, Kosten, Zinsen, Zahlungen, Gesamtforderung);
}

void VQR1::Validate(recordio::IValidationContext& ctx) const { forderung.Validate(ctx); }

core::Status VQR1::ToModel(model::Assignment&) const {
  return core::Fail(core::NewError("Not implemented here, but implemented in dtohandler/vqr1"));
}

core::Status VQR1::FromModel(const model::Assignment&) { return core::Fail(core::NewError("Not implemented")); }

core::Status VQR2::ToModel(model::Assignment&) const {
  return core::Fail(core::NewError("Not implemented here but implemented in dtohandler/vqr2"));
}

core::Status VQR2::FromModel(const model::Assignment&) { return core::Fail(core::NewError("Not implemented")); }

core::Status VQR3::ToModel(model::Assignment&) const { return core::Fail(core::NewError("Not implemented")); }

void VQRPLZ::Validate(recordio::IValidationContext& ctx) const {
  // An empty postcode is reported like any other finding; the import then refuses the records
  // with all their findings instead of ending the program.
  if (core::IsEmpty(key.ID)) {
    ctx.AddItem("ID", "id_empty");
    // Returning after the ID finding means a record without an ID gets no partner findings.
    return;
  }
  // The record counts as having partner data when any one of these fields converts to true.
  const bool partnerData = AcceptMinors || Email || Phone || CompanyName || Salutation || FirstName || MiddleName ||
                           LastName || AdditionalName || Street || City || Zip || Country || BankName || Holder ||
                           BIC || IBAN || TaxID;
  // Partner data needs a partner to belong to. With neither PartnerID nor PartnerREF set, both
  // columns get the same finding.
  if (partnerData && core::IsEmpty(PartnerID) && core::IsEmpty(PartnerREF)) {
    ctx.AddItem("PartnerID", "partner_field_set");
    ctx.AddItem("PartnerREF", "partner_field_set");
  }
}

}  // namespace dz::model::vqr
