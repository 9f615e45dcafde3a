/*
 * Spawns one child program with no shell between and waits for it, timing it from just before
 * posix_spawnp until waitpid reaps it. The child's environment is this process's environ, with any
 * entry whose name the caller also gives dropped in favour of the caller's entry. Its standard
 * streams are set up as spawn file actions before the spawn.
 */
#include "bench/process.h"

#include <QElapsedTimer>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace bench {
namespace {

// An entry with no '=' is its own name in full, so "PATH" and "PATH=/bin" count as the same
// variable.
QByteArray variableName(const QByteArray& entry)
{
    const qsizetype eq = entry.indexOf('=');
    return eq < 0 ? entry : entry.left(eq);
}

} // namespace

ProcessRun runProcess(const QList<QByteArray>& argv, const QList<QByteArray>& environment, const QByteArray& stdoutPath,
                      const QByteArray& stderrPath)
{
    ProcessRun run;
    if (argv.isEmpty())
        return run;

    // Our environment, with the given variables replacing ours of that name.
    QList<QByteArray> env;
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        bool replaced = false;
        for (const QByteArray& extra : environment)
            replaced = replaced || variableName(extra) == variableName(entry);
        if (!replaced)
            env.append(entry);
    }
    env.append(environment);

    std::vector<char*> args;
    for (const QByteArray& a : argv)
        args.push_back(const_cast<char*>(a.constData()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const QByteArray& e : env)
        envp.push_back(const_cast<char*>(e.constData()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const QByteArray out = stdoutPath.isEmpty() ? QByteArray("/dev/null") : stdoutPath;
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // With no stderrPath, the child's descriptor 2 stays this process's own standard error.
    if (!stderrPath.isEmpty())
        posix_spawn_file_actions_addopen(&actions, 2, stderrPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    // The pointers in args and envp borrow the bytes of argv and env, so both lists must stay
    // alive until this call returns.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return run;
    run.started = true;

    int status = 0;
    pid_t reaped;
    do {
        // Only a wait interrupted by a signal is retried; on any other failure wallMs is still
        // set, but exited and exitCode keep their defaults.
        reaped = waitpid(pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    run.wallMs = double(timer.nsecsElapsed()) / 1e6;
    if (reaped != pid)
        return run;
    run.exited = WIFEXITED(status);
    // A child ended by a signal keeps exitCode at -1.
    run.exitCode = run.exited ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace bench
