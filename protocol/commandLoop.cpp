#include "protocol/commandLoop.h"

#include "AI/transposition.h"
#include "protocol/inputReader.h"
#include "protocol/lineParsing.h"
#include "protocol/moveRequest.h"
#include "protocol/reply.h"
#include "protocol/settings.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

enum class Command {
    START,
    RECTSTART,
    RESTART,
    BEGIN,
    TURN,
    BOARD,
    INFO,
    TAKEBACK,
    ABOUT,
    END,
    NONE
};

struct CommandName {
    std::string_view name;
    Command command;
};

constexpr CommandName COMMANDS[] = {
    {"START", Command::START}, {"RECTSTART", Command::RECTSTART}, {"RESTART", Command::RESTART},
    {"BEGIN", Command::BEGIN}, {"TURN", Command::TURN},           {"BOARD", Command::BOARD},
    {"INFO", Command::INFO},   {"TAKEBACK", Command::TAKEBACK},   {"ABOUT", Command::ABOUT},
    {"END", Command::END},
};

constexpr const char* ERROR_MESSAGE = "ERROR message";

// Upper-cases a to z only and compares whole words.
Command commandOf(std::string_view word) {
    char upper[INPUT_LINE_CAPACITY];
    for (size_t k = 0; k < word.size(); ++k)
        upper[k] =
            (word[k] >= 'a' && word[k] <= 'z') ? static_cast<char>(word[k] - 'a' + 'A') : word[k];
    const std::string_view key(upper, word.size());
    for (const CommandName& c : COMMANDS)
        if (c.name == key) return c.command;
    return Command::NONE;
}

bool onBoard(int x, int y) {
    return x >= 0 && y >= 0 && x < boardSize && y < boardSize;
}

void sendMove(int cell) {
    sendLine(std::to_string(cellX(cell)) + "," + std::to_string(cellY(cell)));
}

// Asks for the engine's move, records it and answers it. A STOP that the
// input reads meanwhile ends the search; other lines wait for the answer.
void answerMove(CommandInput& input) {
    if (!canRequestMove()) {
        sendLine(ERROR_MESSAGE);
        return;
    }
    input.searchBegins();
    const int cell = requestMove();
    if (cell == NO_CELL) {
        sendLine(ERROR_MESSAGE);
    } else {
        gameRecord.moves[gameRecord.count++] = cell;
        sendMove(cell);
    }
    input.searchEnds();
}

// A new game on an accepted board size. The transposition table's pages are
// made resident here, once, so that the first search of the process does not
// pay for them out of its time budget.
void acceptBoard(int size) {
    boardSize = size;
    warmTranspositionTable();
    sendLine("OK");
}

void doStart(std::string_view line) {
    int size = 0;
    const bool parsed = parseOneNumber(line, size);
    gameRecord.count = 0;
    exactFive = false;
    if (parsed && size >= MIN_BOARD_SIZE && size <= MAX_BOARD_SIZE)
        acceptBoard(size);
    else
        sendLine(ERROR_MESSAGE);
}

void doRectStart(std::string_view line) {
    int width = 0, height = 0;
    if (parseTwoNumbers(line, width, height) && width == height && width >= MIN_BOARD_SIZE &&
        width <= MAX_BOARD_SIZE) {
        gameRecord.count = 0;
        exactFive = false;
        acceptBoard(width);
    } else {
        sendLine(ERROR_MESSAGE);
    }
}

void doTurn(CommandInput& input, std::string_view line) {
    int x = 0, y = 0;
    if (!parseTwoNumbers(line, x, y) || !onBoard(x, y) || recordHolds(packCell(x, y))) {
        sendLine(ERROR_MESSAGE);
        return;
    }
    // On-board distinct cells: the record cannot be full while the board has room.
    gameRecord.moves[gameRecord.count++] = packCell(x, y);
    answerMove(input);
}

void doTakeback() {
    if (gameRecord.count == 0) {
        sendLine(ERROR_MESSAGE);
        return;
    }
    --gameRecord.count;
    sendLine("OK");
}

void doInfo(std::string_view line) {
    size_t pos = 0;
    std::string_view word, key;
    if (!scanWord(line, pos, word) || !scanWord(line, pos, key)) return;
    if (key.size() > static_cast<size_t>(INFO_KEY_CAPACITY)) return;
    int value = 0;
    if (!scanInt(line, pos, value)) return; // every key that is used needs a number

    if (key == "timeout_turn") {
        timeoutTurn = value == 0 ? TIMEOUT_TURN_FOR_ZERO : value;
    } else if (key == "timeout_match") {
        matchTimeLeft = value == 0 ? TIMEOUT_MATCH_FOR_ZERO : value;
    } else if (key == "time_left") {
        matchTimeLeft = value;
    } else if (key == "rule") {
        if (value == RULE_FREESTYLE) {
            exactFive = false;
            renjuRule = false;
        } else if (value == RULE_EXACT_FIVE) {
            exactFive = true;
            renjuRule = false;
        } else if (value == RULE_RENJU || value == RULE_RENJU_MASK) {
            exactFive = false;
            renjuRule = true;
        }
    } else if (key == "static") {
        staticWindow = value % 2; // C++ keeps the sign of value
    } else if (key == "show_detail") {
        if (value >= 0) showDetail = value & SHOW_DETAIL_BITS;
    } else if (key == "thread_num") {
        searchThreads = std::clamp(value, 1, MAX_SEARCH_THREADS);
    }
    // max_memory, game_type, evaluate, folder and unknown keys change nothing.
}

// Rebuilds the record from the position lines that follow BOARD, up to the
// line that begins with D. Stones off the board, on a cell already given, or
// on a line that does not parse are dropped and make the reply begin with
// "ERROR", as do stone counts that cannot alternate. Returns false when the
// input ended inside the list; the record is rebuilt but nothing is answered.
bool doBoard(CommandInput& input) {
    int own[RECORD_CAPACITY], opponent[RECORD_CAPACITY];
    int ownCount = 0, opponentCount = 0;
    bool taken[CELL_STRIDE * CELL_STRIDE] = {};
    bool faulty = false;
    bool inputEnded = false;

    InputLine line;
    for (;;) {
        if (!input.next(line)) {
            inputEnded = true;
            break;
        }
        const std::string_view text = line.view();
        if (!text.empty() && (text[0] == 'D' || text[0] == 'd')) break;
        if (isBlankLine(text)) continue; // carries no stone
        int x = 0, y = 0, who = 0;
        if (!parseStoneLine(text, x, y, who) || !onBoard(x, y) || taken[packCell(x, y)]) {
            faulty = true;
            continue;
        }
        taken[packCell(x, y)] = true;
        if (who == 1)
            own[ownCount++] = packCell(x, y);
        else
            opponent[opponentCount++] = packCell(x, y);
    }

    // Equal counts: the engine moved first; one stone short: the opponent did.
    // Other counts cannot alternate: the side with more stones is taken as the
    // first player, the stones alternate while both sides have some, and the
    // surplus follows in the order received. Every cell sent stays occupied,
    // so the engine's answer is always on a cell the manager sees empty.
    const bool consistent = ownCount == opponentCount || ownCount + 1 == opponentCount;
    const bool engineFirst = ownCount >= opponentCount;
    const int* first = engineFirst ? own : opponent;
    const int* second = engineFirst ? opponent : own;
    const int firstCount = engineFirst ? ownCount : opponentCount;
    const int secondCount = engineFirst ? opponentCount : ownCount;
    int a = 0, b = 0;
    gameRecord.count = 0;
    while (a < firstCount || b < secondCount) {
        const bool fromFirst = (gameRecord.count % 2 == 0) ? a < firstCount : b >= secondCount;
        gameRecord.moves[gameRecord.count++] = fromFirst ? first[a++] : second[b++];
    }

    if (inputEnded) return false;
    if (faulty || !consistent) sendLine("ERROR");
    answerMove(input);
    return true;
}

} // namespace

void runCommandLoop(std::istream& input) {
    StreamInput direct(input);
    runCommandLoop(direct);
}

void runCommandLoop(CommandInput& input) {
    sendLine(READY_LINE);
    InputLine line;
    while (input.next(line)) {
        const std::string_view text = line.view();
        switch (commandOf(firstWord(text))) {
        case Command::START:
            doStart(text);
            break;
        case Command::RECTSTART:
            doRectStart(text);
            break;
        case Command::RESTART:
            gameRecord.count = 0;
            sendLine("OK");
            break;
        case Command::BEGIN:
            answerMove(input);
            break;
        case Command::TURN:
            doTurn(input, text);
            break;
        case Command::BOARD:
            if (!doBoard(input)) return;
            break;
        case Command::INFO:
            doInfo(text);
            break;
        case Command::TAKEBACK:
            doTakeback();
            break;
        case Command::ABOUT:
            sendLine(ABOUT_LINE);
            break;
        case Command::END:
            return;
        case Command::NONE:
            break; // unknown words (STOP outside a search too) and blank lines get no reply
        }
    }
}
