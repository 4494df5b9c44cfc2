#pragma once

#include <QByteArrayView>
#include <QString>

namespace corvex {

// What the tool needs of a HID report descriptor: the longest input, output and feature report
// in bytes, counted as the operating system counts them, with the leading report-ID byte (0 on
// a device without numbered reports). 0 means the device has no report of that kind.
struct HidReportLengths {
    int input = 0;
    int output = 0;
    int feature = 0;
    bool numberedReports = false;  // the descriptor declares report IDs
    int outputReportId = 0;        // the ID of the longest output report (0 when unnumbered)
    int inputReportId = 0;         // the ID of the longest input report (0 when unnumbered)
};

// Walks the short and long items of a report descriptor. False with a reason in *error for a
// descriptor that ends inside an item or pops more than it pushed.
bool ParseReportDescriptor(QByteArrayView descriptor, HidReportLengths* lengths, QString* error = nullptr);

}  // namespace corvex
