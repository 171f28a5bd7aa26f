#pragma once
// A named parameter of a query or stored procedure: its value and whether a value was assigned.
#include "db/driver.h"

namespace db {

class Param {
public:
    Param() = default;
    Param(QString name, FieldType type, ParamDirection direction)
        : m_name(std::move(name)), m_type(type), m_direction(direction)
    {
    }

    const QString& name() const { return m_name; }
    FieldType type() const { return m_type; }
    void setType(FieldType type) { m_type = type; }
    ParamDirection direction() const { return m_direction; }

    // Only assigned parameters are bound, so text such as :NEW in trigger source is left alone.
    bool isAssigned() const { return m_assigned; }
    const Value& value() const { return m_value; }
    void setValue(const Value& value)
    {
        m_value = value;
        m_assigned = true;
    }
    void setString(const QString& text) { setValue(Value::fromText(text)); }
    void setInteger(qint64 number) { setValue(Value::fromInteger(number)); }
    void setFloat(double number) { setValue(Value::fromFloat(number)); }
    void setDateTime(const QDateTime& dateTime) { setValue(Value::fromDateTime(dateTime)); }
    void clear()
    {
        m_value = Value();
        m_assigned = false;
    }

    QString asString() const { return m_value.toString(); }
    double asFloat() const { return m_value.toFloat(); }
    QDateTime asDateTime() const { return m_value.toDateTime(); }

private:
    QString m_name;
    FieldType m_type = FieldType::String;
    ParamDirection m_direction = ParamDirection::Input;
    Value m_value;
    bool m_assigned = false;
};

} // namespace db
