// With --json a command prints JSON and nothing else on stdout, with one port as with many (one
// object a line, the port inside it).
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "ToolProcesses.h"

namespace corvex::test {
namespace {

// Every line of out as a JSON object; an empty list when one is not.
QList<QJsonObject> JsonLines(const QByteArray& out) {
    QList<QJsonObject> objects;
    for (const QByteArray& line : out.trimmed().split('\n')) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) return {};
        objects.append(doc.object());
    }
    return objects;
}

}  // namespace

TEST(JsonOutputTest, EveryJsonOutputIsJson) {
    const struct {
        QStringList args;
        const char* key;  // a key the object has
    } cases[] = {
        {{QStringLiteral("clock"), QStringLiteral("--json")}, "clock"},
        {{QStringLiteral("voice"), QStringLiteral("status"), QStringLiteral("--json")}, "bytes"},
        {{QStringLiteral("output"), QStringLiteral("1"), QStringLiteral("on"), QStringLiteral("--json")}, "on"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliResult r = RunCli(QStringList{QStringLiteral("--port"), QStringLiteral("demo")} + c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QList<QJsonObject> lines = JsonLines(r.out);
        ASSERT_EQ(lines.size(), 1) << r.out.toStdString();
        EXPECT_TRUE(lines[0].contains(QLatin1String(c.key))) << r.out.toStdString();
    }
    // Many units: one object a unit with its port and its command's JSON, then the summary.
    const CliResult r = RunCli({QStringLiteral("--port"), QStringLiteral("demo,demo"), QStringLiteral("clock"),
                                QStringLiteral("--json")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<QJsonObject> lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(lines[i].value(QLatin1String("port")).toString(), QStringLiteral("demo")) << r.out.toStdString();
        EXPECT_TRUE(lines[i].value(QLatin1String("output")).toObject().contains(QLatin1String("clock")))
            << r.out.toStdString();
    }
    EXPECT_EQ(lines[2].value(QLatin1String("units")).toInt(), 2);
}

}  // namespace corvex::test
