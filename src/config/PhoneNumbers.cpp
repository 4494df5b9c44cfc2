/*
 * Holds the Session by reference; every read and upload reports success at once without touching
 * the unit, ToJson yields an empty array, and FromJson accepts any array without writing its error
 * string.
 */
#include "config/PhoneNumbers.h"

#include "session/Session.h"

namespace corvex {

// Placeholder bodies: the table and its commands are being built.
PhoneNumbers::PhoneNumbers(Session& session, QObject* parent) : QObject(parent), session_(session) {}
PhoneNumbers::~PhoneNumbers() = default;
void PhoneNumbers::RegisterHandlers() {}
void PhoneNumbers::Clear() {}
void PhoneNumbers::InitTable(bool) {}
bool PhoneNumbers::ReadAll() { return true; }
bool PhoneNumbers::ReadFirstFive() { return true; }
bool PhoneNumbers::ReadList() { return true; }
bool PhoneNumbers::UploadChanges() { return true; }
QJsonArray PhoneNumbers::ToJson() const { return {}; }
bool PhoneNumbers::FromJson(const QJsonArray&, QString*) { return true; }

}  // namespace corvex
