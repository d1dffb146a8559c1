#include "recordio/keyed_member.h"

namespace dz::recordio {

MutView KeyedMemberForWriting(void* record, const KeyedField& field) {
  void* at = record;
  for (std::size_t i = 0; i < field.chain.size(); ++i) {
    const Member& m = *field.chain[i];
    at = m.Of(at);
    if (i + 1 == field.chain.size()) break;
    // An embedded part on the way: step through any reference that holds it.
    for (const TypeInfo* t = &m.type(); t->kind == Kind::Optional || t->kind == Kind::Ref; t = &t->element()) {
      at = BoxContent(MutView{t, at}).data;
    }
  }
  return MutView{&field.Type(), at};
}

}  // namespace dz::recordio
