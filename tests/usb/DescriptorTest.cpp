/*
 * Checks ParseReportDescriptor against a table of raw HID report descriptors, one parameterised
 * test per row. Each row gives a descriptor as spaced hex, whether parsing must succeed, and the
 * input, output and feature report lengths expected on success, plus whether reports are numbered.
 * A failing row only needs a non-empty error text; its lengths are never compared.
 */
#include <gtest/gtest.h>

#include "link/HidReportDescriptor.h"

namespace corvex::test {
namespace {

// One table row; the case names double as failure labels, because every expectation streams
// `name`.
struct DescriptorCase {
    const char* name;
    const char* hex;
    bool ok;
    // Expected byte lengths per report kind; in the unnumbered rows a 64-byte report is written as
    // 65, so one leading report-ID byte is counted.
    int input, output, feature;
    bool numbered;
};

// Descriptors as devices publish them: a vendor-defined 64-byte pipe (the unit's kind), a boot
// keyboard, numbered reports, long items, push/pop, multi-byte counts, and broken ones.
const DescriptorCase kCases[] = {
    {"vendor pipe 64/64",
     "0600FF 0901 A101 1500 26FF00 7508 0901 9540 8102 0902 9540 9102 C0", true, 65, 65, 0, false},
    {"boot keyboard: 5 LED bits and 3 padding bits make one output byte",
     "0501 0906 A101 0507 19E0 29E7 1500 2501 7501 9508 8102 9501 7508 8101 9505 7501 0508 1901 2905 "
     "9102 9501 7503 9101 9506 7508 1500 2565 0507 1900 2965 8100 C0",
     true, 9, 2, 0, false},
    {"numbered reports: the longest output report plus its ID byte",
     "0600FF 0901 A101 8501 7508 9508 0901 8102 9520 0902 9102 8502 953F 0903 9102 8503 9504 0904 B102 C0",
     true, 9, 64, 5, true},
    {"long items are skipped whole",
     "0600FF 0901 A101 FE0310AABBCC 7508 9540 0901 8102 FE00F1 9540 0902 9102 C0", true, 65, 65, 0, false},
    {"push and pop restore size and count",
     "0600FF A101 7510 9504 A4 7508 9540 9102 B4 8102 C0", true, 9, 65, 0, false},
    {"two-byte and four-byte counts", "0600FF A101 7508 960001 9102 97000200 00 8102 C0", true, 513, 257, 0,
     false},
    {"input only: no output report", "0501 0902 A101 0509 1901 2903 1500 2501 9503 7501 8102 9505 8101 C0", true,
     2, 0, 0, false},
    {"empty descriptor", "", true, 0, 0, 0, false},
    {"item data cut off", "0600FF A101 7508 96 40", false, 0, 0, 0, false},
    {"long item cut off", "0600FF FE0510AABB", false, 0, 0, 0, false},
    {"long item header cut off", "0600FF FE05", false, 0, 0, 0, false},
    {"pop without push", "0600FF A101 B4 C0", false, 0, 0, 0, false},
    {"report ID 0 is reserved", "0600FF A101 8500 7508 9540 9102 C0", false, 0, 0, 0, false},
};

// Each element of kCases becomes one instance of ReportLengths through INSTANTIATE_TEST_SUITE_P
// below.
class DescriptorTest : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(DescriptorTest, ReportLengths) {
    const DescriptorCase& c = GetParam();
    // Spaces only separate items for the reader, so they are removed before the hex is turned into
    // bytes; the "empty descriptor" row becomes an empty array.
    const QByteArray bytes = QByteArray::fromHex(QByteArray(c.hex).replace(' ', ""));
    HidReportLengths lengths;
    QString error;
    // ASSERT rather than EXPECT, because the length checks below mean nothing once the success
    // flag disagrees.
    ASSERT_EQ(ParseReportDescriptor(bytes, &lengths, &error), c.ok) << c.name;
    if (!c.ok) {
        // A rejected descriptor must say why; its lengths are left unchecked.
        EXPECT_FALSE(error.isEmpty());
        return;
    }
    EXPECT_EQ(lengths.input, c.input) << c.name;
    EXPECT_EQ(lengths.output, c.output) << c.name;
    EXPECT_EQ(lengths.feature, c.feature) << c.name;
    EXPECT_EQ(lengths.numberedReports, c.numbered) << c.name;
}

// "Table" is the instantiation prefix in the generated test names.
INSTANTIATE_TEST_SUITE_P(Table, DescriptorTest, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace corvex::test
