#!/usr/bin/perl
# One scripting command to Audacity through its mod-script-pipe module, for
# lv2_audacity_test.sh. Audacity reads commands from /tmp/audacity_script_pipe.to.UID and
# answers on /tmp/audacity_script_pipe.from.UID (fixed names, whatever TMPDIR says); an
# answer ends with a line "BatchCommand finished: OK" (or another word) and an empty line.
#   audacity_pipe.pl PID SECONDS COMMAND
# Prints the answer. Exit status: 0 when Audacity answered OK, 1 when it answered
# otherwise, 3 when Audacity (process PID) ended first, 4 when no answer came within
# SECONDS (Audacity waits behind a dialog, or hangs).
# Nothing here blocks: a blocking open or read would wait for ever on an Audacity that
# died. It leaves before the whole answer is read only when Audacity is gone or the
# deadline has passed, when the test ends anyway. The module answers a command in full
# before it reads the next, and makes its pipes anew after each client.
use strict;
use warnings;
use Errno qw(EAGAIN ENOENT ENXIO EINTR);
use Fcntl qw(O_RDONLY O_WRONLY O_NONBLOCK F_GETFL F_SETFL);
use Time::HiRes qw(time sleep);

my ($pid, $seconds, $command) = @ARGV;
die "usage: audacity_pipe.pl PID SECONDS COMMAND\n" unless defined $command;
my $to = "/tmp/audacity_script_pipe.to.$<";
my $from = "/tmp/audacity_script_pipe.from.$<";
my $deadline = time + $seconds;

# A zombie still has its /proc entry: it counts as gone.
sub alive {
    open (my $stat, '<', "/proc/$pid/stat") or return 0;
    my $line = <$stat> // '';
    return $line !~ /^\d+ \(.*\) Z /s;
}

sub give_up {
    my ($status, $why) = @_;
    print STDERR "$why\n";
    exit $status;
}

sub check_time {
    give_up (3, "Audacity (process $pid) ended") unless alive ();
    give_up (4, "no answer within $seconds s") if time > $deadline;
}

# The module makes the pipes anew as it starts. Opening the answer side first, without
# waiting for a writer, works whichever side the module opens first; once the module
# reads the command side, both pipes are its own, and an answer side opened before it
# made them anew is opened again.
my ($in, $out);
until (sysopen ($in, $from, O_RDONLY | O_NONBLOCK)) {
    give_up (4, "cannot open $from: $!") unless $! == ENOENT;
    check_time ();
    sleep 0.05;
}
until (sysopen ($out, $to, O_WRONLY | O_NONBLOCK)) {
    give_up (4, "cannot open $to: $!") unless $! == ENXIO || $! == ENOENT;   # ENXIO: no reader yet
    check_time ();
    sleep 0.05;
}
my @now = stat ($from);
if (!@now || $now[1] != (stat ($in))[1]) {
    close ($in);
    sysopen ($in, $from, O_RDONLY | O_NONBLOCK) or give_up (4, "cannot open $from: $!");
}
fcntl ($out, F_SETFL, fcntl ($out, F_GETFL, 0) & ~O_NONBLOCK) or give_up (4, "fcntl: $!");
syswrite ($out, "$command\n") == length ("$command\n") or give_up (4, "cannot write to $to: $!");

my ($buffer, $answer, $finished) = ('', '', undef);
while (1) {
    my $got = sysread ($in, $buffer, 65536, length $buffer);
    if (!defined $got && $! != EAGAIN && $! != EINTR) {
        give_up (4, "cannot read $from: $!");
    }
    # Nothing yet (or no writer yet, which reads as an end): wait a little.
    if (!$got) {
        check_time ();
        sleep 0.02;
        next;
    }
    while ($buffer =~ s/^(.*?)\n//) {
        my $line = $1;
        if (defined $finished) {
            # The empty line after the last: the whole answer is in.
            print $answer;
            exit ($finished eq 'OK' ? 0 : 1);
        }
        $answer .= "$line\n";
        $finished = $1 if $line =~ /^BatchCommand finished: (.*)$/;
    }
}
