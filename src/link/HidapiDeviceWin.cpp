#include "link/HidapiDevice.h"

// windows.h first: the HID and configuration-manager headers build on its types.
#include <windows.h>

#include <cfgmgr32.h>
#include <ntdef.h>  // NTSTATUS, which the lean windows.h leaves out

// MinGW's HID headers declare C functions without extern "C" of their own.
extern "C" {
#include <hidusage.h>  // USAGE, before the HID headers that use it

#include <hidsdi.h>

#include <hidpi.h>
}

#include <vector>

namespace corvex {

// The device interface opened for overlapped I/O: the reader thread waits on its read's event
// or on the wake event; a write has its own OVERLAPPED and event, so the two never share state.
struct HidapiDevice::Native {
    HANDLE handle = INVALID_HANDLE_VALUE;
    HANDLE readEvent = nullptr;
    HANDLE writeEvent = nullptr;
    HANDLE wakeEvent = nullptr;
    OVERLAPPED readOl{};
    bool readPending = false;
    std::vector<quint8> readBuffer;  // one input report, report-ID byte first
    bool numbered = false;

    ~Native() {
        if (handle != INVALID_HANDLE_VALUE) {
            // A read still pending is ended before its buffer goes.
            if (readPending) {
                ::CancelIoEx(handle, &readOl);
                DWORD ignored = 0;
                ::GetOverlappedResult(handle, &readOl, &ignored, TRUE);
            }
            ::CloseHandle(handle);
        }
        for (HANDLE e : {readEvent, writeEvent, wakeEvent})
            if (e) ::CloseHandle(e);
    }
};

HidapiDevice::HidapiDevice() : initialised_(AcquireHidLayer()) {}

HidapiDevice::~HidapiDevice() {
    Close();
    ReleaseHidLayer();
}

namespace {

QString ErrorText(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString out = n ? QString::fromWCharArray(text, int(n)).trimmed() : QStringLiteral("error %1").arg(error);
    if (text) ::LocalFree(text);
    return out;
}

QString DeviceIdOf(DEVINST node) {
    wchar_t id[MAX_DEVICE_ID_LEN + 1] = {};
    if (::CM_Get_Device_IDW(node, id, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS) return {};
    return QString::fromWCharArray(id);
}

QString RegistryText(DEVINST node, ULONG property) {
    wchar_t buffer[1024] = {};
    ULONG size = sizeof buffer - sizeof(wchar_t);
    ULONG type = 0;
    if (::CM_Get_DevNode_Registry_PropertyW(node, property, &type, buffer, &size, 0) != CR_SUCCESS) return {};
    return QString::fromWCharArray(buffer);  // a multi-string gives its first entry
}

}  // namespace

// "\\?\hid#vid_0483&pid_5750#7&1a2b3c4d&0&0000#{4d1e55b2-...}" is the interface of the device
// "HID\VID_0483&PID_5750\7&1A2B3C4D&0&0000". Its USB device (the parent, or the parent's parent
// for one interface of several) has a location path that stays when the unit restarts:
// "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(1)".
QString HidapiDevice::PhysicalPlace(const QByteArray& devicePath) {
    QString id = QString::fromUtf8(devicePath);
    if (id.startsWith(QLatin1String("\\\\?\\"))) id = id.mid(4);
    const qsizetype guid = id.lastIndexOf(QLatin1String("#{"));
    if (guid > 0) id.truncate(guid);
    id.replace(QLatin1Char('#'), QLatin1Char('\\'));
    std::wstring wide = id.toUpper().toStdWString();
    DEVINST node = 0;
    if (::CM_Locate_DevNodeW(&node, wide.data(), CM_LOCATE_DEVNODE_NORMAL) != CR_SUCCESS) return {};
    for (int depth = 0; depth < 4; ++depth) {
        DEVINST parent = 0;
        if (::CM_Get_Parent(&parent, node, 0) != CR_SUCCESS) return {};
        node = parent;
        const QString parentId = DeviceIdOf(node).toUpper();
        if (!parentId.startsWith(QLatin1String("USB\\")) || parentId.contains(QLatin1String("&MI_")))
            continue;
        QString place = RegistryText(node, CM_DRP_LOCATION_PATHS);
        if (place.isEmpty()) place = RegistryText(node, CM_DRP_LOCATION_INFORMATION);
        return place;
    }
    return {};
}

HidDevice::OpenResult HidapiDevice::OpenPath(const QByteArray& path, QString* why) {
    const std::wstring name = QString::fromUtf8(path).toStdWString();
    const HANDLE handle =
        ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD err = ::GetLastError();
        *why = QStringLiteral("%1: %2").arg(QString::fromUtf8(path), ErrorText(err));
        return err == ERROR_ACCESS_DENIED ? OpenResult::AccessDenied : OpenResult::Failed;
    }
    auto native = std::make_unique<Native>();
    native->handle = handle;

    PHIDP_PREPARSED_DATA preparsed = nullptr;
    if (!::HidD_GetPreparsedData(handle, &preparsed)) {
        *why = QStringLiteral("%1: no HID capabilities").arg(QString::fromUtf8(path));
        return OpenResult::NoOutputReport;
    }
    HIDP_CAPS caps{};
    const bool capsRead = ::HidP_GetCaps(preparsed, &caps) == HIDP_STATUS_SUCCESS;
    // The report IDs: an output report's from its value or button capabilities; any input or
    // output report with an ID other than 0 means the descriptor numbers its reports.
    int outputId = 0;
    bool numbered = false;
    for (const HIDP_REPORT_TYPE type : {HidP_Output, HidP_Input}) {
        const USHORT values = type == HidP_Output ? caps.NumberOutputValueCaps : caps.NumberInputValueCaps;
        const USHORT buttons = type == HidP_Output ? caps.NumberOutputButtonCaps : caps.NumberInputButtonCaps;
        std::vector<HIDP_VALUE_CAPS> valueCaps(values);
        USHORT n = values;
        if (n && ::HidP_GetValueCaps(type, valueCaps.data(), &n, preparsed) == HIDP_STATUS_SUCCESS)
            for (USHORT i = 0; i < n; ++i) {
                numbered = numbered || valueCaps[i].ReportID != 0;
                if (type == HidP_Output && !outputId) outputId = valueCaps[i].ReportID;
            }
        std::vector<HIDP_BUTTON_CAPS> buttonCaps(buttons);
        n = buttons;
        if (n && ::HidP_GetButtonCaps(type, buttonCaps.data(), &n, preparsed) == HIDP_STATUS_SUCCESS)
            for (USHORT i = 0; i < n; ++i) {
                numbered = numbered || buttonCaps[i].ReportID != 0;
                if (type == HidP_Output && !outputId) outputId = buttonCaps[i].ReportID;
            }
    }
    ::HidD_FreePreparsedData(preparsed);
    if (!capsRead || caps.OutputReportByteLength <= 1 || caps.InputReportByteLength == 0) {
        *why = QStringLiteral("no output report");
        return OpenResult::NoOutputReport;
    }

    native->readEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    native->writeEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    native->wakeEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!native->readEvent || !native->writeEvent || !native->wakeEvent) {
        *why = ErrorText(::GetLastError());
        return OpenResult::Failed;
    }
    // Room for a burst of reports while the reader hands one on.
    ::HidD_SetNumInputBuffers(handle, 64);
    native->readBuffer.resize(caps.InputReportByteLength);
    native->numbered = numbered;
    native_ = std::move(native);
    // OutputReportByteLength counts the report-ID byte, as the interface's length does.
    outputLength_ = caps.OutputReportByteLength;
    numbered_ = numbered;
    outputId_ = outputId;
    return OpenResult::Opened;
}

bool HidapiDevice::IsOpen() const {
    return native_ && native_->handle != INVALID_HANDLE_VALUE;
}

void HidapiDevice::Close() {
    native_.reset();
    outputLength_ = 0;
    numbered_ = false;
    outputId_ = 0;
}

// Windows takes exactly OutputReportByteLength bytes, the report-ID byte (0 when unnumbered)
// first; the transport always writes whole reports.
int HidapiDevice::WriteReport(const quint8* report, int length) {
    if (!IsOpen()) return -1;
    Native& n = *native_;
    std::vector<quint8> whole(report, report + length);
    if (int(whole.size()) < outputLength_) whole.resize(size_t(outputLength_), 0);
    OVERLAPPED ol{};
    ol.hEvent = n.writeEvent;
    ::ResetEvent(n.writeEvent);
    DWORD written = 0;
    if (!::WriteFile(n.handle, whole.data(), DWORD(whole.size()), &written, &ol)) {
        if (::GetLastError() != ERROR_IO_PENDING) return -1;
        // The interrupt endpoint is busy: wait for room, as a blocking write would.
        if (::WaitForSingleObject(n.writeEvent, 1000) != WAIT_OBJECT_0) {
            ::CancelIoEx(n.handle, &ol);
            ::GetOverlappedResult(n.handle, &ol, &written, TRUE);
            return -1;
        }
        if (!::GetOverlappedResult(n.handle, &ol, &written, FALSE)) return -1;
    }
    return qMin(int(written), length);
}

// One read stays pending across calls that time out, so no report is lost between them.
int HidapiDevice::ReadReport(quint8* buffer, int size, int timeoutMs) {
    if (!IsOpen()) return -1;
    Native& n = *native_;
    DWORD got = 0;
    if (!n.readPending) {
        n.readOl = OVERLAPPED{};
        n.readOl.hEvent = n.readEvent;
        ::ResetEvent(n.readEvent);
        if (!::ReadFile(n.handle, n.readBuffer.data(), DWORD(n.readBuffer.size()), &got, &n.readOl)) {
            if (::GetLastError() != ERROR_IO_PENDING) return -1;  // unplugged
            n.readPending = true;
        } else {
            // Completed at once: the report is in the buffer, and the event is set.
            n.readPending = true;
        }
    }
    const HANDLE events[2] = {n.readEvent, n.wakeEvent};
    const DWORD which = ::WaitForMultipleObjects(2, events, FALSE, DWORD(qMax(timeoutMs, 0)));
    if (which == WAIT_OBJECT_0 + 1) {
        ::ResetEvent(n.wakeEvent);
        return 0;
    }
    if (which != WAIT_OBJECT_0) return which == WAIT_TIMEOUT ? 0 : -1;
    n.readPending = false;
    if (!::GetOverlappedResult(n.handle, &n.readOl, &got, FALSE)) return -1;
    if (got == 0) return 0;
    // A numbered report keeps its ID byte first; an unnumbered one arrives with a 0 before it.
    const quint8* from = n.readBuffer.data();
    int count = int(got);
    if (!n.numbered) {
        ++from;
        --count;
    }
    count = qMin(count, size);
    std::copy(from, from + count, buffer);
    return count;
}

void HidapiDevice::InterruptRead() {
    if (IsOpen()) ::SetEvent(native_->wakeEvent);
}

QString HidapiDevice::PermissionHint() {
    return QStringLiteral(
        "The USB unit (0483:5750) was found, but Windows does not let this program open it: another "
        "program may hold it, or a security policy blocks it. Close other service programs, then unplug the "
        "unit and plug it in again.");
}

}  // namespace corvex
