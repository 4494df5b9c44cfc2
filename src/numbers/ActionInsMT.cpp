/*
 * Lists the four input actions, codes 0 to 3, all kept and without a header caption.
 */
#include "numbers/ActionInsMT.h"

namespace corvex {

ActionInsMT::ActionInsMT(const Texts& texts, QObject* parent)
    : LookupMT(texts, {{508, 0}, {509, 1}, {510, 2}, {511, 3}}, 0, parent) {
    setObjectName(QStringLiteral("ActionInsMT"));
    Build([](int) { return true; });
}

}  // namespace corvex
