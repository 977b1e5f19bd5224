#pragma once
// The monitor's texts in the language of the all-games record.

#include "ui/uiLanguage.h"
#include "util/user_text.h"

#include <QString>

#include <string>

namespace bv::monitor_app {

inline QString Tr(const std::string& text)
{
    return QString::fromStdString(Translate(text));
}

inline QString Tr(const char* text)
{
    return Tr(std::string(text));
}

inline QString Tr(const util::UserText& text)
{
    return QString::fromStdString(text.Fill(Translate(text.Source)));
}

/// "name: value" with the language's own colon (Chinese: "：").
inline QString NameAndValue(const QString& name, const QString& value)
{
    return Tr(util::UserText { "%1: %2", { name.toStdString(), value.toStdString() } });
}

} // namespace bv::monitor_app
