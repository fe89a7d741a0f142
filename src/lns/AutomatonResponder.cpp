/*
 * Keeps each controller's automaton state of a simulated device in the network database and builds
 * the device's answers to automaton requests from it. Respond checks the request, reads the stored
 * state of the addressed controller and hands both to AutomatonAnswer, which packs the reply.
 * StoreAutomatonState is the writing side whose rows Respond reads back.
 */
#include "lns/AutomatonResponder.h"

#include "lns/NetworkDb.h"
#include "lns/SimDevice.h"

namespace lns {

namespace {

constexpr int kAnswerLength = 20;

} // namespace

AutomatonState ReadAutomatonState(NetworkDb &db, qint32 device, int controller)
{
    AutomatonState state;
    const auto rows = db.Rows(QStringLiteral("SELECT state, timer, inputs FROM automaton_state "
                                             "WHERE device_id=? AND controller=?"),
        { device, controller });
    // No row yet: the defaults are returned, with Timer 0xFF.
    if (rows.isEmpty())
        return state;
    state.State = quint8(rows[0][0].toInt());
    state.Timer = quint8(rows[0][1].toInt());
    const QByteArray inputs = rows[0][2].toByteArray();
    // A shorter blob leaves the remaining inputs at 0; each byte keeps only its two low bits.
    for (int i = 0; i < 24 && i < inputs.size(); ++i)
        state.Inputs[i] = quint8(inputs[i]) & 3;
    return state;
}

void StoreAutomatonState(NetworkDb &db, qint32 device, int controller, const AutomatonState &state)
{
    // Always stores all 24 inputs, one masked byte each, so a later read gets the full array back.
    QByteArray inputs(24, '\0');
    for (int i = 0; i < 24; ++i)
        inputs[i] = char(state.Inputs[i] & 3);
    db.Write([&] {
        db.Exec(QStringLiteral("INSERT OR REPLACE INTO automaton_state(device_id, controller, "
                               "state, timer, inputs) VALUES(?, ?, ?, ?, ?)"),
            { device, controller, int(state.State), int(state.Timer), inputs });
    });
}

QByteArray AutomatonAnswer(const QByteArray &request, const AutomatonState &state)
{
    // Fewer than three bytes, or a controller of 6 or above, gives no answer.
    if (request.size() < 3 || quint8(request[1]) >= kControllers)
        return {};
    QByteArray answer(kAnswerLength, '\0');
    answer[0] = request[0];
    answer[1] = request[1];
    // The controller and code bytes are echoed as well as the sequence byte.
    answer[2] = request[2];
    switch (quint8(request[2])) {
    case 0:
        answer[3] = char(state.State);
        answer[4] = char(state.Timer);
        return answer;
    case 4:
        for (int i = 0; i < 24; ++i)
            answer[3 + i / 4]
                = char(quint8(answer[3 + i / 4]) | (state.Inputs[i] & 3) << (6 - 2 * (i % 4)));
        return answer;
    default:
        return {};
    }
}

QByteArray AutomatonResponder::Respond(SimDevice &device, const QByteArray &request)
{
    // Checked again before touching the database, so a malformed request reads no row.
    if (request.size() < 3 || quint8(request[1]) >= kControllers)
        return {};
    return AutomatonAnswer(
        request, ReadAutomatonState(device.Db(), device.Handle(), quint8(request[1])));
}

} // namespace lns
