#pragma once

#include "o0abstractstore.h"

#include <QHash>
#include <optional>

// The store of the online logbook's tokens: every value goes to the system keyring (the
// Secret Service, through QtKeychain) and is kept in memory for the run. Where no keyring
// answers, the values live in memory only, for as long as the store lives; nothing is ever
// written to a file in the clear.
//
// Reads and writes wait for the keyring (a short nested event loop, bounded by the
// "Keyring reply" duration), because the OAuth state is read on every use. Each key is
// fetched from the keyring once; later reads come from memory.
class O0KeychainStore : public O0AbstractStore
{
    Q_OBJECT
public:
    // service names the keyring entries of this program (shown by keyring managers).
    explicit O0KeychainStore(const QString& service = defaultService(), QObject* parent = nullptr);

    static QString defaultService();

    QString value(const QString& key, const QString& defaultValue = QString()) override;
    void setValue(const QString& key, const QString& value) override;

    // False once the keyring has failed to answer in this process: from then on no store
    // asks it again, and values last for the run only.
    static bool keyringAvailable();

private:
    QString m_service;
    // Full key to its value; an empty optional means "known to be absent".
    QHash<QString, std::optional<QString>> m_values;
};
