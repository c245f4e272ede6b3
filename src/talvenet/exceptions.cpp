#include "talvenet/exceptions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace talvenet {

namespace {

// Plain JSON text of any value; QJsonDocument only wraps arrays and objects, so scalars go
// through a one-element array and lose its brackets.
std::string toJsonText(const QJsonValue &value)
{
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact).toStdString();
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString();
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2).toStdString();
}

} // namespace

ConfigurationError::ConfigurationError(const std::string &parameter)
    : ErrorImpl("Missing parameter: " + parameter)
    , m_parameter(parameter)
{}

ConfigurationError::ConfigurationError(const std::string &parameter, const QJsonValue &value)
    : ErrorImpl("Invalid value " + toJsonText(value) + " for parameter \"" + parameter + "\"")
    , m_parameter(parameter)
    , m_value(value)
{}

} // namespace talvenet
