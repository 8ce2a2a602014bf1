#pragma once

#include "o0abstractstore.h"
#include "o0simplecrypt.h"

class QSettings;

// A store over the settings file that scrambles every value (O0SimpleCrypt) under a
// settings group. The scrambling is no protection: use it only for values that are not
// secret or that other parts of the program already carry in this form, never for tokens
// or passwords (those go to O0KeychainStore).
class O0SettingsStore : public O0AbstractStore
{
    Q_OBJECT
public:
    // Over the application's own settings (organisation and application names of the process).
    explicit O0SettingsStore(const QString& encryptionKey, QObject* parent = nullptr);
    // Over the settings given, which become a child of the store.
    O0SettingsStore(QSettings* settings, const QString& encryptionKey, QObject* parent = nullptr);

    QString value(const QString& key, const QString& defaultValue = QString()) override;
    void setValue(const QString& key, const QString& value) override;

private:
    QSettings* m_settings;
    O0SimpleCrypt m_crypt;
};
