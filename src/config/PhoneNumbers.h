#pragma once

#include <QJsonArray>
#include <QObject>

namespace corvex {

class Session;

// The phone-number table of the unit (slots 1..500) and every operation on it: the table model
// NumbersMT, its lookup lists, the read and write commands, read all / read first five /
// upload changes, validation. Owned by the Session.
class PhoneNumbers : public QObject {
    Q_OBJECT
public:
    explicit PhoneNumbers(Session& session, QObject* parent = nullptr);
    ~PhoneNumbers() override;

    // Registers the number commands (138..155, 164/166) with the session's dispatcher.
    void RegisterHandlers();

    // Empties the table (disconnect, boot loader, after-connect start).
    void Clear();
    // Slots 1-5; with additionalSlots also 6-500 where the firmware and hardware have them.
    void InitTable(bool additionalSlots);

    // "Read all": the list read on firmware 4 and later, else slot by slot. True on success.
    bool ReadAll();
    // Identity request, then slots 1-5 (firmware below 4).
    bool ReadFirstFive();
    // The whole list (firmware 4 and later).
    bool ReadList();
    // Validates every number (texts 346, 326 through the prompts) and sends the changed rows.
    // This is step 2 of the upload of everything.
    bool UploadChanges();

    // Non-empty slots as the command-line tool prints them, and the reverse (rows present are
    // marked changed).
    QJsonArray ToJson() const;
    bool FromJson(const QJsonArray& numbers, QString* error);

private:
    Session& session_;
};

}  // namespace corvex
