# shellcheck shell=bash
# Shared by the install and uninstall tests, after test_lib.sh: the build folder's lists
# of users' installs set aside for the test, and the uninstall target's own command.

# set_user_installs_aside BUILD_DIR: the lists that a developer's own installs left in
# BUILD_DIR/user-installs (what their uninstall reads later) go to the scratch folder, so
# that the test's uninstall sees the test's installs alone. restore_user_installs, on
# exit and before cleanup, brings them back and drops whatever the test's installs listed.
set_user_installs_aside() {
    user_installs="$1/user-installs"
    mkdir -p "$scratch/user-installs.saved"
    if [ -d "$user_installs" ]; then
        find "$user_installs" -maxdepth 1 -name '*.txt' -exec mv {} "$scratch/user-installs.saved/" \;
    fi
}
restore_user_installs() {
    rm -f "$user_installs"/*.txt
    if find "$scratch/user-installs.saved" -name '*.txt' | grep -q .; then
        mkdir -p "$user_installs"
        find "$scratch/user-installs.saved" -name '*.txt' -exec mv {} "$user_installs/" \;
    fi
}

# run_uninstall BUILD_DIR GENERATOR MAKE_PROGRAM LOG: the uninstall target's command, with
# HOME as the caller has it, its output in LOG; with Ninja without letting the build tool
# regenerate or rebuild anything in a shared build folder. Its status is the command's.
run_uninstall() {
    local build=$1 generator=$2 make_program=$3 log=$4 command
    if [[ "$generator" == Ninja* ]]; then
        command=$("$make_program" -C "$build" -t commands uninstall | tail -n 1)
        [ -n "$command" ] || die "the build has no uninstall target"
        sh -c "$command" >"$log" 2>&1
    else
        cmake --build "$build" --target uninstall >"$log" 2>&1
    fi
}
