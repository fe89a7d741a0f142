#pragma once

#include "core/AliasNames.h"
#include "core/BaseRes.h"

#include <QString>
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace lns {
class Network;
class ObjectServer;
class System;
} // namespace lns

namespace core {

// State a layer above the core keeps for one session: the layer derives its own part and asks
// the session for it (Session::part), so the core needs none of its headers.
class SessionPart
{
public:
    virtual ~SessionPart() = default;
};

// The state of one plug-in instance: what the host class shares among its instances, the language
// texts, the host's aliases and the parts of the higher layers (opened objects, features, type
// records, command queue, selection ...). The names the code uses (gNetwork(), gStrings() ...)
// are accessors into the running session. Ending it puts all of that back as a fresh process has
// it; the settings file and the language folder are outside.
class Session
{
public:
    Session() = default;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // The host class (PlugInState.h).
    struct Host
    {
        qint16 instanceCount = 0;
        lns::ObjectServer *objectServer = nullptr;
        bool serverOpen = false;
        bool networkOpen = false;
        QString networkName;
        std::shared_ptr<lns::Network> network;
        std::shared_ptr<lns::System> system;
        bool registering = false;
        QString lastSelectedKey = QStringLiteral("-1");
    };
    // The language texts (BaseRes.h).
    struct Texts
    {
        qint16 language = 0;
        QList<LanguageEntry> languages;
        QStringList strings;
        QString invalidText;
        QString text12;
    };

    Host host;
    Texts texts;
    QList<AliasNameEntry> aliasNames;

    // The part of type P, made empty on first use.
    template <class P> P &part()
    {
        static_assert(std::is_base_of_v<SessionPart, P>);
        std::unique_ptr<SessionPart> &slot = m_parts[std::type_index(typeid(P))];
        if (!slot)
            slot = std::make_unique<P>();
        return static_cast<P &>(*slot);
    }

private:
    // Last, so the parts (which hold objects of the network) go before the network.
    std::unordered_map<std::type_index, std::unique_ptr<SessionPart>> m_parts;
};

// The running session. The first use starts one: the start-up's language texts and the host
// class's first instance begin it; EndPlugIn ends it.
Session &CurrentSession();
// Ends the running session, if any: the next use starts a fresh one.
void EndSession();

} // namespace core
