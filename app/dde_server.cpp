#include "app/dde_server.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "app/sentence_cache.h"
#include "app/shell.h"
#include "app/temp_store.h"
#include "app/translation_run.h"
#include "platform/edge_text.h"
#include "platform/message_box.h"
#include "platform/window/window.h"

const char dde_service_name[] = "Zembrik/EJ";
const char dde_topic_name[] = "Translate";

namespace {

constexpr int name_capacity = 64;

unsigned long dde_inst = 0;
HSZ hsz_service = nullptr;
HSZ hsz_topic = nullptr;
char advise_item[name_capacity + 1] = "";
int poke_running = 0;  // a poke is being cut into the document
// The conversation whose poke made the document, until it has asked for
// the answer (or gone, or waited too long): other pokes are busy meanwhile,
// so that no client receives another client's document.
HCONV answer_owner = nullptr;
long long answer_deadline_ms = 0;
// The poked text as the engine reads it, with the pieces held out of it
// (URLs, addresses, paths, amounts) until the answer puts them back.
EdgeLine poked_text;
constexpr long long answer_hold_ms = 10000;

long long now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

bool document_held_for_other(HCONV conv)
{
    if (!answer_owner || answer_owner == conv)
        return false;
    if (!shell.run_active && now_ms() > answer_deadline_ms) {
        answer_owner = nullptr;
        return false;
    }
    return true;
}

bool is_name(HSZ h, const char *name)
{
    char buf[name_capacity + 1];
    dde_query_string(dde_inst, h, buf, sizeof buf);
    return h && std::strcmp(buf, name) == 0;
}

HDDEDATA poke(HCONV conv, unsigned format, HSZ topic, HSZ item, HDDEDATA data)
{
    if (!is_server_mode())
        return nullptr;
    // A poke that arrives while a run is active or another poke is being
    // cut would disturb the document: busy.
    if (shell.run_active || poke_running || document_held_for_other(conv))
        return (HDDEDATA)DDE_FBUSY;
    if (format != CF_TEXT || !is_name(topic, dde_topic_name))
        return nullptr;
    unsigned long size = dde_get_data(data, nullptr, 0, 0);
    char *text = (char *)std::malloc(size + 5);
    if (!text) {
        warn_box("メモリ割り当て失敗");
        return nullptr;
    }
    if (dde_get_data(data, text, size, 0) != size) {
        std::free(text);
        return nullptr;
    }
    // The text is read as every way in reads a user's text (a NUL inside
    // it is a blank; the NULs that end it end it).  Bytes that are not
    // Shift-JIS go to the cutter as they came, which refuses them.
    std::size_t length = size;
    while (length > 0 && text[length - 1] == '\0')
        --length;
    std::string_view poked(text, length);
    const std::string &engine_text =
        edge_text_in_sjis(poked, poked_text) == 1 ? poked_text.sjis : std::string(poked);
    // The text reaches the cutter as a stream over memory, with the line
    // break the cutter's reading expects at its end: no file is made for
    // it, so nothing of a user's text is left on disk.
    std::string hand_over(engine_text);
    std::free(text);
    hand_over += "\r\n";
    std::FILE *f = fmemopen(hand_over.data(), hand_over.size(), "rb");
    if (!f) {
        warn_box("メモリ割り当て失敗");
        return nullptr;
    }
    poke_running = 1;
    int cut = cut_sentences(f);
    poke_running = 0;
    std::fclose(f);
    if (cut != 1) {
        // The client is told why; the cutter has shown its own message.
        if (temp_store_state().count >= store_sentence_limit) {
            std::string why = "the text has more than " + std::to_string(store_sentence_limit) +
                              " sentences, the most one document holds: send it in parts";
            dde_refuse_poke(conv, why.c_str());
        } else {
            warn_box("文切りに失敗しました。");
            dde_refuse_poke(conv, "the server could not cut the text into sentences");
        }
        return nullptr;
    }
    shell.run_mode = 2;
    shell.run_active = 1;
    dde_query_string(dde_inst, item, advise_item, sizeof advise_item);
    answer_owner = conv;
    answer_deadline_ms = LLONG_MAX;
    return (HDDEDATA)DDE_FACK;
}

HDDEDATA advise_request(HSZ item)
{
    // The answer text is written into memory, as the text file writer
    // writes a file.
    char *buf = nullptr;
    std::size_t size = 0;
    std::FILE *f = open_memstream(&buf, &size);
    if (!f) {
        warn_box("メモリ割り当て失敗");
        return nullptr;
    }
    int written = write_ttext_file(f, 1, sentence_count);
    bool closed = std::fclose(f) == 0;
    if (written < 0 || !closed) {
        warn_box("訳文出力に失敗しました。");
        std::free(buf);
        return nullptr;
    }
    if (size == 0) {
        std::free(buf);
        return nullptr;
    }
    std::string answer = edge_text_out_sjis(std::string_view(buf, size), poked_text);
    std::free(buf);
    // After the text's NUL, which ends it for every reader of text, come
    // the reasons of the sentences that were not translated, for a client
    // that reads on.
    answer += '\0';
    answer += run_refusal_notes();
    return dde_create_data_handle(dde_inst, answer.data(), answer.size(), 0, item, CF_TEXT, 0);
}

bool connect_test(HSZ topic, HSZ service)
{
    return is_server_mode() && is_name(topic, dde_topic_name) && is_name(service, dde_service_name);
}

}  // namespace

HDDEDATA dde_callback(unsigned type, unsigned format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                      std::uintptr_t, std::uintptr_t)
{
    switch (type) {
    case XTYP_CONNECT:
        return connect_test(hsz1, hsz2) ? (HDDEDATA)1 : nullptr;
    case XTYP_DISCONNECT:
        if (conv == answer_owner) {
            // Its client gave up: the run is stopped at its next sentence,
            // so the server is free for others at once.
            if (shell.run_active && shell.run_mode != 3)
                shell.run_mode = 3;
            answer_owner = nullptr;
        }
        return connect_test(hsz1, hsz2) ? (HDDEDATA)1 : nullptr;
    case XTYP_ADVSTART:
    case XTYP_ADVSTOP:
        return is_server_mode() && is_name(hsz1, dde_topic_name) ? (HDDEDATA)1 : nullptr;
    case XTYP_POKE:
        return poke(conv, format, hsz1, hsz2, data);
    case XTYP_ADVREQ:
        if (conv == answer_owner && !shell.run_active)
            answer_owner = nullptr;
        return advise_request(hsz2);
    }
    return nullptr;
}

int dde_server_initialize()
{
    if (hsz_service || hsz_topic)
        dde_server_uninitialize();
    dde_set_loop_hooks(add_loop_descriptor, remove_loop_descriptor);
    if (dde_initialize(&dde_inst, dde_callback,
                       APPCLASS_STANDARD | CBF_FAIL_SELFCONNECTIONS | CBF_FAIL_EXECUTES |
                           CBF_SKIP_REGISTRATIONS | CBF_SKIP_UNREGISTRATIONS) != 0)
        return -1;
    hsz_service = dde_create_string_handle(dde_inst, dde_service_name);
    hsz_topic = dde_create_string_handle(dde_inst, dde_topic_name);
    advise_item[0] = '\0';
    poke_running = 0;
    answer_owner = nullptr;
    edge_text_in_lines("", poked_text);
    return hsz_service && hsz_topic ? 1 : -1;
}

int dde_server_register()
{
    if (dde_name_service(dde_inst, hsz_service, DNS_REGISTER))
        return 1;
    std::string text = std::string("サーバを開始できません: ") + dde_last_error(dde_inst);
    warn_box(text.c_str());
    return -1;
}

void dde_server_uninitialize()
{
    dde_name_service(dde_inst, hsz_service, DNS_UNREGISTER);
    dde_free_string_handle(dde_inst, hsz_service);
    dde_free_string_handle(dde_inst, hsz_topic);
    hsz_service = hsz_topic = nullptr;
    dde_uninitialize(dde_inst);
}

void dde_server_post_advise(const char *item)
{
    if (!hsz_topic)
        return;
    // The run is over: the poker has a while to ask for its answer.
    if (answer_owner)
        answer_deadline_ms = now_ms() + answer_hold_ms;
    if (!item) {
        dde_post_advise(dde_inst, hsz_topic, nullptr);
        return;
    }
    HSZ h = dde_create_string_handle(dde_inst, item);
    dde_post_advise(dde_inst, hsz_topic, h);
    dde_free_string_handle(dde_inst, h);
}

const char *dde_server_advise_item() { return advise_item; }

const char *dde_server_path() { return dde_service_path(dde_inst); }
