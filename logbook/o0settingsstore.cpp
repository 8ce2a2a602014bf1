/*
 * Keeps each value in QSettings under the grouped key, scrambled with O0SimpleCrypt and stored as
 * its Base64 text. The key text becomes the scrambler's key once, at construction.
 */
#include "o0settingsstore.h"

#include <QSettings>

O0SettingsStore::O0SettingsStore(const QString& encryptionKey, QObject* parent)
    : O0SettingsStore(new QSettings, encryptionKey, parent)
{}

O0SettingsStore::O0SettingsStore(QSettings* settings, const QString& encryptionKey, QObject* parent)
    : O0AbstractStore(parent), m_settings(settings), m_crypt(O0SimpleCrypt::keyFromString(encryptionKey))
{
    m_settings->setParent(this);
}

QString O0SettingsStore::value(const QString& key, const QString& defaultValue)
{
    const QString full = fullKey(key);
    // A missing key gives the default. A present entry that fails to unscramble gives an empty
    // text, not the default.
    if (!m_settings->contains(full))
        return defaultValue;
    return m_crypt.decryptToString(m_settings->value(full).toString());
}

void O0SettingsStore::setValue(const QString& key, const QString& value)
{
    m_settings->setValue(fullKey(key), m_crypt.encryptToString(value));
}
