/*
 * Checks a JSON value against a schema object by walking both together in Check, which appends one
 * "path: what" string to errors_ for each breach. Paths start at "$" and grow as ".key" for object
 * members and "[i]" for array elements, so a breach deep in a report reads like
 * "$.numbers.slots[3].slot: below the minimum". A "$ref" is resolved only against the root's
 * "$defs", which is why the constructor keeps the root schema. anyOf tries each alternative
 * against a saved copy of errors_ and then restores it, so only the summary error of a failed
 * anyOf is kept. One instance is not reentrant: each Errors call clears and refills the shared
 * errors_.
 */
#pragma once

// A validator for the part of JSON Schema (draft 2020-12) the report's schema uses: type (one or
// a list), properties, required, additionalProperties (false or a schema), items, enum, const,
// minimum, maximum, pattern, anyOf and "$ref" to "#/$defs/NAME". Anything else in a schema is an
// error of the schema, so that a keyword this checker does not know is never silently passed.
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace corvex::test {

class JsonSchemaCheck {
public:
    explicit JsonSchemaCheck(QJsonObject root) : root_(std::move(root)) {}

    // Every way `value` breaks the schema, as "path: what"; empty when it is valid.
    QStringList Errors(const QJsonValue& value) {
        // errors_ is a member shared by all calls, so a fresh call must start from empty.
        errors_.clear();
        Check(value, root_, QStringLiteral("$"));
        return errors_;
    }

private:
    // Every JSON number maps to "number"; "integer" is not a JSON type of its own and is decided
    // in IsType.
    static QString TypeOf(const QJsonValue& v) {
        switch (v.type()) {
            case QJsonValue::Null:
                return QStringLiteral("null");
            case QJsonValue::Bool:
                return QStringLiteral("boolean");
            case QJsonValue::Double:
                return QStringLiteral("number");
            case QJsonValue::String:
                return QStringLiteral("string");
            case QJsonValue::Array:
                return QStringLiteral("array");
            case QJsonValue::Object:
                return QStringLiteral("object");
            default:
                return QStringLiteral("undefined");
        }
    }
    static bool IsType(const QJsonValue& v, const QString& type) {
        // An integer is a number that survives truncation to qint64: 3.0 passes and 3.5 fails,
        // while "number" accepts both.
        if (type == QLatin1String("integer")) return v.isDouble() && v.toDouble() == double(qint64(v.toDouble()));
        return TypeOf(v) == type;
    }

    void Fail(const QString& path, const QString& what) { errors_.append(path + QStringLiteral(": ") + what); }

    void Check(const QJsonValue& v, const QJsonObject& schema, const QString& path) {
        static const QSet<QString> known{"$schema", "$id",     "$defs",    "title",   "description", "type",
                                         "properties", "required", "additionalProperties", "items", "enum",
                                         "const",   "minimum", "maximum", "pattern", "anyOf", "$ref"};
        // An unknown keyword is reported, but checking goes on with the keywords it does know.
        for (auto it = schema.begin(); it != schema.end(); ++it)
            if (!known.contains(it.key())) Fail(path, QStringLiteral("the schema uses '%1', unknown to this check").arg(it.key()));
        if (schema.contains(QStringLiteral("$ref"))) {
            const QString ref = schema.value(QStringLiteral("$ref")).toString();
            const QString prefix = QStringLiteral("#/$defs/");
            // The lookup drops the eight-character prefix, so "#/$defs/slot" looks for "slot"; a
            // missing or non-object entry gives an empty target.
            const QJsonObject target = root_.value(QStringLiteral("$defs")).toObject().value(ref.mid(prefix.size())).toObject();
            // A bad reference stops all checks of this schema node. A good one checks the target
            // first, then goes on with the node's own keywords.
            if (!ref.startsWith(prefix) || target.isEmpty()) return Fail(path, QStringLiteral("unknown $ref ") + ref);
            Check(v, target, path);
        }
        if (schema.contains(QStringLiteral("type"))) {
            const QJsonValue t = schema.value(QStringLiteral("type"));
            QStringList types;
            if (t.isArray())
                for (const QJsonValue& x : t.toArray()) types.append(x.toString());
            else
                types.append(t.toString());
            bool any = false;
            for (const QString& type : types) any = any || IsType(v, type);
            // On a type mismatch the remaining keywords are skipped, so a wrong type gives one
            // error instead of a cascade: 5 against ["string","null"] yields "is number, not
            // string|null".
            if (!any) return Fail(path, QStringLiteral("is %1, not %2").arg(TypeOf(v), types.join(QLatin1Char('|'))));
        }
        // enum and const compare by QJsonValue equality, so every JSON number is compared as a
        // double.
        if (schema.contains(QStringLiteral("enum")) && !schema.value(QStringLiteral("enum")).toArray().contains(v))
            Fail(path, QStringLiteral("is not one of the words allowed"));
        if (schema.contains(QStringLiteral("const")) && schema.value(QStringLiteral("const")) != v)
            Fail(path, QStringLiteral("is not the constant"));
        // minimum and maximum are inclusive bounds that apply only to numbers; other values ignore
        // them.
        if (v.isDouble()) {
            if (schema.contains(QStringLiteral("minimum")) && v.toDouble() < schema.value(QStringLiteral("minimum")).toDouble())
                Fail(path, QStringLiteral("below the minimum"));
            if (schema.contains(QStringLiteral("maximum")) && v.toDouble() > schema.value(QStringLiteral("maximum")).toDouble())
                Fail(path, QStringLiteral("above the maximum"));
        }
        if (v.isString() && schema.contains(QStringLiteral("pattern"))) {
            // The pattern is not anchored, so it may match anywhere in the string unless it
            // carries its own ^ and $.
            const QRegularExpression re(schema.value(QStringLiteral("pattern")).toString());
            if (!re.match(v.toString()).hasMatch()) Fail(path, QStringLiteral("'%1' does not match the pattern").arg(v.toString()));
        }
        if (schema.contains(QStringLiteral("anyOf"))) {
            bool any = false;
            for (const QJsonValue& alternative : schema.value(QStringLiteral("anyOf")).toArray()) {
                // Fail only appends, so an alternative passes when errors_ is no longer
                // afterwards; its own errors are then dropped either way.
                const QStringList saved = errors_;
                Check(v, alternative.toObject(), path);
                const bool ok = errors_.size() == saved.size();
                errors_ = saved;
                any = any || ok;
            }
            if (!any) Fail(path, QStringLiteral("matches none of anyOf"));
        }
        if (v.isObject()) {
            const QJsonObject o = v.toObject();
            const QJsonObject properties = schema.value(QStringLiteral("properties")).toObject();
            for (const QJsonValue& name : schema.value(QStringLiteral("required")).toArray())
                if (!o.contains(name.toString())) Fail(path, QStringLiteral("lacks '%1'").arg(name.toString()));
            // A member not named in properties fails only when additionalProperties is false, and
            // is checked against it when it is a schema. When the keyword is absent or true, the
            // member is accepted unchecked.
            const QJsonValue extra = schema.value(QStringLiteral("additionalProperties"));
            for (auto it = o.begin(); it != o.end(); ++it) {
                const QString at = path + QLatin1Char('.') + it.key();
                if (properties.contains(it.key()))
                    Check(it.value(), properties.value(it.key()).toObject(), at);
                else if (extra.isBool() && !extra.toBool())
                    Fail(at, QStringLiteral("is not in the schema"));
                else if (extra.isObject())
                    Check(it.value(), extra.toObject(), at);
            }
        }
        if (v.isArray() && schema.contains(QStringLiteral("items"))) {
            const QJsonArray a = v.toArray();
            const QJsonObject items = schema.value(QStringLiteral("items")).toObject();
            // The same items schema applies to every element, each reported under its own index.
            for (int i = 0; i < a.size(); ++i) Check(a[i], items, path + QStringLiteral("[%1]").arg(i));
        }
    }

    QJsonObject root_;
    QStringList errors_;
};

}  // namespace corvex::test
