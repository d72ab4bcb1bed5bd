#!/usr/bin/perl
# Reads the samples of 32-bit float WAV files, whatever other chunks they carry (Ardour's
# exports and vornelle-host's renders differ there), for the Ardour tests.
#   wav_samples.pl same A.wav B.wav      status 0 when both hold the same channels, rate
#                                        and sample bits; otherwise says where they part
#   wav_samples.pl change FILE.wav PARTS [SKIP]
#                                        how bright each of PARTS equal stretches after
#                                        the first SKIP frames is: the RMS level of the
#                                        change from one sample to the next (a gentle
#                                        high-pass), in dBFS, both channels, on one line
#   wav_samples.pl cut IN.wav OUT.wav FIRST FRAMES
#                                        the FRAMES frames from frame FIRST on, as they
#                                        are, into a 32-bit float WAV file
use strict;
use warnings;

sub read_wav {
    my ($path) = @_;
    open (my $in, '<:raw', $path) or die "cannot open $path: $!\n";
    local $/;
    my $bytes = <$in>;
    close $in;
    die "$path is not a RIFF WAVE file\n" unless substr ($bytes, 0, 4) eq 'RIFF' && substr ($bytes, 8, 4) eq 'WAVE';
    my ($format, $channels, $rate, $bits, $data);
    my $at = 12;
    while ($at + 8 <= length $bytes) {
        my ($id, $size) = unpack ('a4 V', substr ($bytes, $at, 8));
        my $body = substr ($bytes, $at + 8, $size);
        if ($id eq 'fmt ') {
            ($format, $channels, $rate) = unpack ('v v V', $body);
            $bits = unpack ('v', substr ($body, 14, 2));
            $format = unpack ('v', substr ($body, 24, 2)) if $format == 0xFFFE;   # WAVE_FORMAT_EXTENSIBLE
        } elsif ($id eq 'data') {
            $data = $body;
        }
        $at += 8 + $size + ($size % 2);
    }
    die "$path has no fmt or data chunk\n" unless defined $format && defined $data;
    die "$path holds format $format/$bits bits, not 32-bit float\n" unless $format == 3 && $bits == 32;
    return { channels => $channels, rate => $rate, data => $data, path => $path };
}

my $command = shift // '';
if ($command eq 'same') {
    my ($a, $b) = map { read_wav ($_) } @ARGV[0, 1];
    die "$a->{path}: $a->{channels} channels at $a->{rate} Hz; $b->{path}: $b->{channels} at $b->{rate} Hz\n"
        unless $a->{channels} == $b->{channels} && $a->{rate} == $b->{rate};
    my @x = unpack ('V*', $a->{data});
    my @y = unpack ('V*', $b->{data});
    die "$a->{path} holds no samples\n" unless @x;
    printf "%d and %d frames differ in length\n", @x / $a->{channels}, @y / $b->{channels} if @x != @y;
    my $frames = (@x < @y ? @x : @y) / $a->{channels};
    my ($first, $count) = (-1, 0);
    for my $i (0 .. (@x < @y ? $#x : $#y)) {
        next if $x[$i] == $y[$i];
        $first = $i if $first < 0;
        $count++;
    }
    if ($first >= 0) {
        my $frame = int ($first / $a->{channels});
        printf "%d of %d samples differ, the first in frame %d (channel %d): %.9g against %.9g\n",
            $count, scalar @x, $frame, $first % $a->{channels},
            unpack ('f<', pack ('V', $x[$first])), unpack ('f<', pack ('V', $y[$first]));
    }
    exit (($first < 0 && @x == @y) ? 0 : 1);
} elsif ($command eq 'change') {
    my ($path, $parts, $skip) = @ARGV;
    my $wav = read_wav ($path);
    my $c = $wav->{channels};
    my @samples = unpack ('f<*', $wav->{data});
    splice (@samples, 0, ($skip // 0) * $c);
    my $frames = int (@samples / $c);
    my $per_part = int ($frames / $parts) * $c;
    my @levels;
    for my $p (0 .. $parts - 1) {
        my $sum = 0;
        for my $i (($p * $per_part || $c) .. ($p + 1) * $per_part - 1) {
            my $change = $samples[$i] - $samples[$i - $c];
            $sum += $change * $change;
        }
        my $rms = sqrt ($sum / $per_part);
        push @levels, $rms > 0 ? sprintf ('%.2f', 20 * log ($rms) / log (10)) : '-inf';
    }
    print "@levels\n";
} elsif ($command eq 'cut') {
    my ($from, $to, $first, $frames) = @ARGV;
    my $wav = read_wav ($from);
    my $bytes_per_frame = 4 * $wav->{channels};
    die "$from holds fewer than @{[$first + $frames]} frames\n"
        if length ($wav->{data}) < ($first + $frames) * $bytes_per_frame;
    my $data = substr ($wav->{data}, $first * $bytes_per_frame, $frames * $bytes_per_frame);
    open (my $out, '>:raw', $to) or die "cannot write $to: $!\n";
    print $out 'RIFF', pack ('V', 36 + length $data), 'WAVE',
               'fmt ', pack ('V v v V V v v', 16, 3, $wav->{channels}, $wav->{rate},
                             $wav->{rate} * $bytes_per_frame, $bytes_per_frame, 32),
               'data', pack ('V', length $data), $data;
    close $out or die "cannot write $to: $!\n";
} else {
    die "usage: wav_samples.pl same A.wav B.wav | change FILE.wav PARTS [SKIP] | cut IN.wav OUT.wav FIRST FRAMES\n";
}
