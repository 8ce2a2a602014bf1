#pragma once

#include "o2.h"

// The OAuth 2 client of the online logbook: its token state is kept per client and per
// user, so each user of the utility keeps a sign-in of their own.
class O2VxLogBook : public O2
{
    Q_OBJECT
public:
    // Token and refresh URLs start at the configured logbook host ("Online Logbook Host").
    explicit O2VxLogBook(QObject* parent = nullptr);

    bool linked() override;
    QString token() override;
    QString tokenSecret() override;
    int expires() override;
    QString refreshToken() override;
    void setExpires(int value) override;
    void setRefreshToken(const QString& value) override;

public slots:
    void setToken(const QString& value) override;
    void setTokenSecret(const QString& value) override;
    void setLinked(bool value) override;

private:
    QString key(const QString& pattern) const;
};
