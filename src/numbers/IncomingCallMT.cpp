/*
 * Builds the incoming-call choice list from a fixed table and shows it in table order rather than
 * code order. The constructor offers all 16 codes; Rebuild(false) keeps only codes below 8.
 */
#include "numbers/IncomingCallMT.h"

namespace corvex {
namespace {

const QList<LookupMT::Choice> kIncomingCallChoices = {
    {500, 0}, {501, 1},  {502, 2},  {504, 4}, {521, 8},  {503, 3},  {505, 5},  {522, 9},
    {523, 6}, {525, 10}, {527, 12}, {524, 7}, {526, 11}, {528, 13}, {506, 14}, {507, 15},
};
constexpr int kIncomingCallLabel = 26;

}  // namespace

IncomingCallMT::IncomingCallMT(const Texts& texts, QObject* parent)
    : LookupMT(texts, kIncomingCallChoices, kIncomingCallLabel, parent) {
    setObjectName(QStringLiteral("IncomingCallMT"));
    Rebuild(true);
}

void IncomingCallMT::Rebuild(bool hasInputs34) {
    Build([hasInputs34](int code) { return hasInputs34 || code < 8; });
}

}  // namespace corvex
