// The server link's cost: round trips of one sentence and of 100 sentences
// per poke through a headless server, by the link library in this process
// and by a zembrik-client process, against the same text in this process
// (cut as the server cuts it, then translate_request per piece) and
// translate_request alone on the same lines.
#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "cutter/sentcut.h"
#include "engine/lifecycle.h"
#include "engine/request.h"
#include "platform/dde_client.h"

extern char **environ;

namespace {

const char *const lines[] = {"The dog runs in the park.", "She reads a book every night.",
                             "We eat rice for dinner.", "He opens the door slowly.",
                             "They play tennis on Sunday."};

std::string root;
pid_t server = 0;

// The server is waited for before its folder is removed, so that it is no longer using it. The
// test for a positive pid matters because a failed fork leaves -1, and kill with -1 signals every
// process the user may signal.
void stop_server()
{
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        server = 0;
    }
    if (!root.empty())
        std::system(("rm -rf '" + root + "'").c_str());
}

// A headless server on a scratch runtime folder, once per run.
bool ensure_server()
{
    if (server > 0)
        return true;
    char tmpl[] = "/tmp/zk-linkbench-XXXXXX";
    if (!mkdtemp(tmpl))
        return false;
    root = tmpl;
    std::string config = root + "/config";
    mkdir(config.c_str(), 0700);
    mkdir((config + "/zembrik").c_str(), 0700);
    // The temporary stream closes at the end of this statement, so the settings are written out
    // before the server is forked.
    std::ofstream(config + "/zembrik/DORUVURO.INI")
        << "[ZEMBRIK/EJ]\nKEJ=" << ZK_ENGINE_DIR_DEFAULT << "\n";
    // Set before the fork so that the server inherits them, and in this process too, so that the
    // link library and the spawned client, which gets environ, work with the same runtime folder.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    setenv("TMPDIR", root.c_str(), 1);
    server = fork();
    if (server == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        std::string prog = std::string(ZK_BINARY_DIR) + "/app/zembrik-ej/zembrik-ej";
        // execl returns only on failure. _exit then ends the child without flushing the stdio
        // buffers it copied from the benchmark process, which could print their contents twice.
        execl(prog.c_str(), prog.c_str(), "--headless", "/MODE=SERVER", (char *)nullptr);
        _exit(127);
    }
    std::atexit(stop_server);
    // Ready once a conversation is accepted.
    for (int i = 0; i < 600; ++i) {
        DdeClient c;
        dde_client_set_timeout(c, 1000);
        if (dde_client_connect(c, "Zembrik/EJ", "Translate") == 1) {
            dde_client_close(c);
            return true;
        }
        // With 600 tries and 100 ms between them, the server gets about a minute or more before
        // the benchmark gives up.
        usleep(100000);
    }
    return false;
}

std::string text_of(int sentences)
{
    std::string t;
    for (int i = 0; i < sentences; ++i)
        t += std::string(lines[i % 5]) + " ";
    return t;
}

// The conversation is opened and the advise on item b started once, before the loop, so the timing
// holds only poke, notice and request.
void link_round_trips(benchmark::State &state)
{
    int sentences = (int)state.range(0);
    if (!ensure_server()) {
        state.SkipWithError("the server does not start");
        return;
    }
    DdeClient c;
    dde_client_set_timeout(c, 600000);
    if (dde_client_connect(c, "Zembrik/EJ", "Translate") != 1 ||
        dde_client_advise_start(c, "b") != 1) {
        state.SkipWithError(c.error.c_str());
        return;
    }
    std::string text = text_of(sentences), answer;
    for (auto _ : state) {
        // The order is fixed: the poke hands over the text, the notice says an answer is there,
        // and the request fetches it. The first step that fails skips the rest, and break still
        // reaches the close below.
        if (dde_client_poke(c, "b", text) != 0x8000 || dde_client_wait_notice(c) != 1 ||
            dde_client_request(c, "b", answer) != 1) {
            state.SkipWithError(c.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(answer.data());
    }
    dde_client_close(c);
    // Counted in sentences, not round trips, so that the runs with 1 and 100 per poke compare: 50
    // iterations of 100 are 5000 items.
    state.SetItemsProcessed(state.iterations() * sentences);
}

// zembrik-client on the text, its answer to /dev/null, once per iteration.
void client_round_trips(benchmark::State &state)
{
    int sentences = (int)state.range(0);
    if (!ensure_server()) {
        state.SkipWithError("the server does not start");
        return;
    }
    std::string prog = std::string(ZK_BINARY_DIR) + "/app/zembrik-client/zembrik-client";
    std::string text = text_of(sentences);
    char *argv[] = {prog.data(), text.data(), nullptr};
    posix_spawn_file_actions_t out;
    posix_spawn_file_actions_init(&out);
    posix_spawn_file_actions_addopen(&out, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        // The wait is inside the timed loop, so an iteration covers the client's whole life from
        // spawn to exit. A client ended by a signal or with a nonzero status fails the run.
        if (posix_spawn(&pid, prog.c_str(), &out, nullptr, argv, environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("zembrik-client failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&out);
    state.SetItemsProcessed(state.iterations() * sentences);
}

bool engine_started(benchmark::State &state)
{
    static bool started = false;
    // The engine is started once and left running for both in-process benchmarks. After a failed
    // start the flag stays false, so the next call tries again.
    if (!started && engine_start_in(ZK_ENGINE_DIR_DEFAULT) != 1) {
        state.SkipWithError("the engine does not start");
        return false;
    }
    started = true;
    return true;
}

void translate_line(std::vector<unsigned char> &rec, const char *s)
{
    tagrecord_init(rec.data());
    const unsigned char status[6] = {0};
    tagrecord_append(rec.data(), 8192, TAG_STATUS, status, 6);
    tagrecord_append(rec.data(), 8192, TAG_GENBUN, (const unsigned char *)s,
                     (int)std::strlen(s) + 1);
    translate_request(rec.data(), 8192);
    benchmark::DoNotOptimize(rec.data());
}

void in_process(benchmark::State &state)
{
    int sentences = (int)state.range(0);
    if (!engine_started(state))
        return;
    std::vector<unsigned char> rec(8192);
    for (auto _ : state)
        for (int i = 0; i < sentences; ++i)
            translate_line(rec, lines[i % 5]);
    state.SetItemsProcessed(state.iterations() * sentences);
}

// Global because the sink is a plain function pointer and carries no context of its own.
std::vector<std::string> cut_pieces;

int keep_piece(int, int, int, const char *text)
{
    cut_pieces.emplace_back(text ? text : "");
    return 1;
}

// The text as the server takes it: cut into pieces, each translated.
void in_process_text(benchmark::State &state)
{
    int sentences = (int)state.range(0);
    if (!engine_started(state))
        return;
    sentcut_set_default_dir(ZK_ENGINE_DIR_DEFAULT);
    std::string text = text_of(sentences) + "\r\n";
    std::vector<unsigned char> rec(8192);
    for (auto _ : state) {
        cut_pieces.clear();
        sentcut_set_sink(keep_piece);
        // fmemopen reads from text's own buffer, so text has to stay alive and unchanged until the
        // close.
        std::FILE *f = fmemopen(text.data(), text.size(), "rb");
        int n = f ? sentcut_file(f, 0, 40) : -1;
        if (f)
            std::fclose(f);
        // A different count would make the items processed below wrong. A failed fmemopen also
        // ends here, since -1 never equals the count.
        if (n != sentences) {
            state.SkipWithError("the text is not cut into its sentences");
            break;
        }
        for (const std::string &piece : cut_pieces)
            translate_line(rec, piece.c_str());
    }
    state.SetItemsProcessed(state.iterations() * sentences);
}

void BM_LinkRoundTrip(benchmark::State &state) { link_round_trips(state); }
void BM_ClientRoundTrip(benchmark::State &state) { client_round_trips(state); }
void BM_InProcessTranslate(benchmark::State &state) { in_process(state); }
void BM_InProcessText(benchmark::State &state) { in_process_text(state); }

}  // namespace

// Real time is used because the server and the client work in other processes, whose CPU time is
// not counted here; the in-process runs use it as well, so that the figures compare.
BENCHMARK(BM_LinkRoundTrip)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClientRoundTrip)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InProcessTranslate)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InProcessText)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
