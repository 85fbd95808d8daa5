// A second start of the program as far as the hand-over goes: reads its command line,
// looks for the running instance and hands its file over. Exit code 0 when an instance
// took it, 3 when this process would have become the running instance.
#include "shell/CommandLine.hpp"
#include "shell/SingleInstance.hpp"

#include <QCoreApplication>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    shell::CommandArgCount = shell::GetCommandArgs(shell::CommandArgs, shell::CommandExePath);
    shell::InstanceServer server;
    return shell::FindPrevInstance(server, shell::InstanceMarker, true) ? 0 : 3;
}
