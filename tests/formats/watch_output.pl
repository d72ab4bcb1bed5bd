#!/usr/bin/perl
# Reads one of the standalone app's output streams (raw 32-bit little-endian floats) from
# stdin until it ends, however long that takes, and counts what it saw.
#   watch_output.pl HEARD STREAMS
# ALSA starts one of these for each time the app opens its output, so each keeps its own
# files in the folder STREAMS: started.PID as it starts, summary.PID when its stream
# ends. HEARD is shared: written once any stream has carried audio that went through the
# plug-in (enough non-zero samples, however late they start). HEARD and each summary hold
# one line, "SAMPLES NONZERO BAD", and appear whole (written aside, then renamed), so a
# reader never sees half a file. BAD counts NaNs, infinities and samples outside -1..1.
use strict;
use warnings;

my ($heard_file, $streams) = @ARGV;
die "usage: watch_output.pl HEARD STREAMS\n" unless defined $streams;
my $summary_file = "$streams/summary.$$";
open(my $started, '>', "$streams/started.$$") or die "watch_output: $streams/started.$$: $!\n";
close($started);

# About a tenth of a second of stereo audio at 48 kHz: more than a stray sample.
my $enough_nonzero = 10000;

my ($samples, $nonzero, $bad) = (0, 0, 0);
my $heard = 0;
my $pending = '';

sub write_whole {
    my ($path) = @_;
    open(my $out, '>', "$path.part") or die "watch_output: $path.part: $!\n";
    print $out "$samples $nonzero $bad\n";
    close($out) or die "watch_output: $path.part: $!\n";
    rename("$path.part", $path) or die "watch_output: $path: $!\n";
}

binmode STDIN;
while (read(STDIN, my $chunk, 1 << 16)) {
    $chunk = $pending . $chunk;
    my $whole = length($chunk) - length($chunk) % 4;
    $pending = substr($chunk, $whole);
    $chunk = substr($chunk, 0, $whole);

    # The app starts with silence until its input arrives; pass over it quickly.
    if ($chunk !~ /[^\0]/) {
        $samples += $whole / 4;
        next;
    }
    for my $v (unpack('f<*', $chunk)) {
        ++$samples;
        if ($v != $v || $v == 9**9**9 || $v == -9**9**9) { ++$bad; next; }
        ++$nonzero if $v != 0;
        ++$bad if $v > 1 || $v < -1;
    }
    if (!$heard && $nonzero >= $enough_nonzero) {
        write_whole($heard_file);
        $heard = 1;
    }
}
write_whole($summary_file);
