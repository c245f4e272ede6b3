#pragma once

#include <QString>

namespace halvestra {

class AppLocalizations;

// The texts of the app shell and the phone status line, in the language of `l10n`.
struct ShellTexts
{
    QString chat;
    QString calls;
    QString contacts;
    QString files;
    QString account;
    QString history;
    QString keypad;
    QString conferences;
    QString voicemail;
    QString queues;
    QString newConversation;
    QString readyForCalls;
    QString readyForCallsNumber; // with "{number}"
    QString connecting;
    QString phoneOff;
    QString connected;
    QString readyDetail;
    QString retry;

    static const ShellTexts &of(const AppLocalizations &l10n);
};

} // namespace halvestra
