#pragma once

#include "support/fake_pbx/fake_pbx_chat.h"
#include "support/fake_pbx/fake_pbx_chat_stream.h"
#include "support/fake_pbx/fake_pbx_directory.h"
#include "support/fake_pbx/fake_pbx_history.h"
#include "support/fake_pbx/fake_pbx_phone.h"
#include "support/fake_pbx/fake_pbx_queues.h"
#include "support/fake_pbx/fake_pbx_voicemail.h"

#include <QDateTime>
#include <QList>
#include <QString>

// A colleague who is there to call: a user agent of our stack registers under this number.
struct LiveColleague
{
    QString number;
    QString name;
    double toneHz; // what the user hears once the colleague answers
};

// What a small company's PBX holds for the user Anna Nowak (101): eight colleagues, one in each
// presence and two more available, three clients, twelve calls over the last nine days, two
// mailboxes with messages, three queues with callers waiting, two conference rooms, and chat with
// files switched on, all served on the fake PBX's routes. Times count back from `now`.
class DemoCompany
{
public:
    DemoCompany(FakePbx &pbx, const QDateTime &now);

    // The colleagues who answer and call; the others of the directory only show.
    static QList<LiveColleague> liveColleagues();

    FakePbxPhone phone;
    FakePbxDirectory directory;
    FakePbxHistory history;
    FakePbxVoicemail voicemail;
    FakePbxQueues queues;
    FakePbxChat chat;
    FakePbxChatStream chatStream;

private:
    void fillDirectory();
    void fillHistory(const QDateTime &now);
    void fillVoicemail(const QDateTime &now);
    void fillQueues(const QDateTime &now);
    void fillChat();
};
