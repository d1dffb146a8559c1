/*
 * Lays out a list for a table writer. LayoutTable checks the data and takes the columns from the
 * record type's tagged members. TableLayout counts the rows and fetches them from a typed list or,
 * for a free-form value, from its JSON array.
 */
#include "recordio/table_columns.h"

namespace dz::recordio {

std::size_t TableLayout::Rows() const {
  if (list.type->kind == Kind::Any) return static_cast<const nlohmann::json*>(list.data)->size();
  return list.type->size(list.data);
}

ConstView TableLayout::Record(std::size_t row) const {
  return Deref(ConstView{&list.type->element(), list.type->listAt(list.data, row)});
}

core::Result<TableLayout> LayoutTable(ConstView data, const TagKeys& keys, EmptyTable empty) {
  const bool isList =
      data && (data.type->kind == Kind::List ||
               (data.type->kind == Kind::Any && static_cast<const nlohmann::json*>(data.data)->is_array()));
  if (!isList) return core::Fail(core::NewError("data must be a slice"));
  TableLayout layout{data, {}};
  if (layout.Rows() == 0 && empty == EmptyTable::Refuse) return core::Fail(core::NewError("data is empty"));
  if (data.type->kind == Kind::List) {
    const TypeInfo* record = &data.type->element();
    // One level of reference or optional is unwrapped, so elements held by pointer are laid out by
    // their record's members.
    if (record->kind == Kind::Optional || record->kind == Kind::Ref) record = &record->element();
    layout.columns = getTaggedFieldPaths(*record, keys);
  }
  // Only a typed list gets columns, so a free-form array fails here unless the empty-data check
  // above failed first.
  if (layout.columns.empty()) return core::Fail(core::NewError("no fields with tag found"));
  return layout;
}

}  // namespace dz::recordio
