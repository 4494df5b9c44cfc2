// Windows only: the window's INI file that the user hid stays hidden after the window rewrites it.
#include <QDir>
#include <QSettings>

#include <windows.h>

#include <string>

#include "WindowFixture.h"

namespace corvex::test {
namespace {

DWORD Attributes(const QString& path) {
    return ::GetFileAttributesW(QDir::toNativeSeparators(path).toStdWString().c_str());
}

class WindowsFiles : public WindowFixture {};

TEST_F(WindowsFiles, HiddenIniStaysHiddenAfterTheWindowWritesIt) {
    const QString ini = SettingsFolder::MainWindowIni();
    WriteIni(ini, {{QStringLiteral("LanguageCBox/ItemIndex"), 1}});
    const std::wstring name = QDir::toNativeSeparators(ini).toStdWString();
    ASSERT_TRUE(::SetFileAttributesW(name.c_str(), Attributes(ini) | FILE_ATTRIBUTE_HIDDEN));
    Make().show();
    window->close();  // the window's state is written on closing
    const DWORD after = Attributes(ini);
    ASSERT_NE(after, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(after & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(QSettings(ini, QSettings::IniFormat).contains(QStringLiteral("QVServMainF/Width")));

    // A file the user did not hide is not hidden by the window.
    ASSERT_TRUE(::SetFileAttributesW(name.c_str(), after & ~DWORD(FILE_ATTRIBUTE_HIDDEN)));
    window.reset();
    Make().show();
    window->close();
    EXPECT_FALSE(Attributes(ini) & FILE_ATTRIBUTE_HIDDEN);
}

}  // namespace
}  // namespace corvex::test
