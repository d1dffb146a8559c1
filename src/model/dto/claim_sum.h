#pragma once

#include <optional>

#include "core/types/is_empty.h"
#include "recordio/validation.h"

namespace dz::model::dto {

// The catalogue key of the finding for a missing principal, costs or total.
inline constexpr std::string_view kClaimAmountsMustBeSet = "main_amount_and_costs_and_total_amount_must_be_set";
// The catalogue key of the finding for a total that matches no accepted sum.
inline constexpr std::string_view kClaimSumMustEqualTotal = "main_amount_and_costs_must_equal_total_amount";

// The claim-sum rule on the amounts of a claim (Amount is Currency or CurrencyDE, whose sums are
// rounded to cents): the total must equal principal plus costs, or that plus interest, or that
// plus interest minus payments, where an empty interest or payment is skipped.
//   principal, costs or total absent: one finding without field, key kClaimAmountsMustBeSet and
//     the three amounts as they stand;
//   no accepted sum equals the total: one finding on "Gesamtforderung", key kClaimSumMustEqualTotal,
//     with total, the last sum, principal, costs and interest (an absent interest shows as zero).
template <class Amount>
void ValidateClaimSum(recordio::IValidationContext& ctx, const std::optional<Amount>& principal,
                      const std::optional<Amount>& costs, const std::optional<Amount>& interest,
                      const std::optional<Amount>& payments, const std::optional<Amount>& total) {
  if (!principal || !costs || !total) {
    ctx.AddItem("", kClaimAmountsMustBeSet, principal, costs, total);
    return;
  }
  Amount sum = principal->Add(*costs);
  if (sum.Equal(*total)) return;
  if (!core::IsEmpty(interest)) {
    sum = sum.Add(*interest);
    if (sum.Equal(*total)) return;
  }
  if (!core::IsEmpty(payments)) {
    sum = sum.Sub(*payments);
    if (sum.Equal(*total)) return;
  }
  ctx.AddItem("Gesamtforderung", kClaimSumMustEqualTotal, *total, sum, *principal, *costs,
              interest.value_or(Amount::Zero()));
}

}  // namespace dz::model::dto
