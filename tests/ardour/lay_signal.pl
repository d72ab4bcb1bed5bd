#!/usr/bin/perl
# Puts the Ardour tests' input into a saved session without the transport recording:
# Ardour 7.3 crashes now and then while it turns a take into a region, and its Lua runner
# has no way to import a file. Two seconds of pink-ish stereo noise, made the same on
# every run, go into the session's sources folder as one mono float file per channel (as
# Ardour keeps a take), and the session file gets them as sources and as a region on the
# track's playlist at one second, written the way Ardour writes a take of its own.
#
#   lay_signal.pl SESSION_FILE AUDIO_FOLDER TRACK_NAME
#
# The session must be saved and closed, with the track's playlist empty.
use strict;
use warnings;

my ($session_file, $audio_folder, $track) = @ARGV;
die "usage: lay_signal.pl SESSION_FILE AUDIO_FOLDER TRACK_NAME\n" unless defined $track;

my $rate = 48000;
my $frames = 2 * $rate;
# Ardour's fader fades in over its first cycles after a session opens: a second of
# silence before the audio lets it open fully before anything reaches a bounce.
my $position = $rate;
my $superclock = 282240000;    # Ardour 7's time unit per second ("a" positions)
my $region_name = 'Noise';

# White noise from a 32-bit xorshift, coloured by Paul Kellet's three-pole pink filter;
# perl's doubles make it the same everywhere. About -21 dBFS RMS with peaks near -10 dBFS,
# as loud as the Dummy backend's pink noise.
sub pink_noise {
    my ($seed) = @_;
    my ($state, $b0, $b1, $b2) = ($seed, 0, 0, 0);
    my @samples;
    for (1 .. $frames) {
        $state ^= ($state << 13) & 0xFFFFFFFF;
        $state ^= $state >> 17;
        $state ^= ($state << 5) & 0xFFFFFFFF;
        my $white = $state / 2147483648 - 1;
        $b0 = 0.99765 * $b0 + $white * 0.0990460;
        $b1 = 0.96300 * $b1 + $white * 0.2965164;
        $b2 = 0.57000 * $b2 + $white * 1.0526913;
        push @samples, 0.05 * ($b0 + $b1 + $b2 + $white * 0.1848);
    }
    return \@samples;
}

sub write_mono_float_wav {
    my ($path, $samples) = @_;
    my $data = pack ('f<*', @$samples);
    open (my $out, '>:raw', $path) or die "cannot write $path: $!\n";
    print $out 'RIFF', pack ('V', 36 + length $data), 'WAVE',
               'fmt ', pack ('V v v V V v v', 16, 3, 1, $rate, $rate * 4, 4, 32),
               'data', pack ('V', length $data), $data;
    close $out or die "cannot write $path: $!\n";
}

open (my $in, '<', $session_file) or die "cannot read $session_file: $!\n";
my $xml = do { local $/; <$in> };
close $in;

my ($next_id) = $xml =~ /<Session [^>]*\bid-counter="(\d+)"/ or die "$session_file has no id-counter\n";
my ($playlist_id) = $xml =~ /<Route [^>]*\bname="\Q$track\E"[^>]*\baudio-playlist="(\d+)"/
    or die "$session_file has no track named $track with a playlist\n";
my ($left_id, $right_id, $whole_id, $region_id) = map { $next_id + $_ } 0 .. 3;
$xml =~ s/(<Session [^>]*\bid-counter=")\d+"/$1 . ($next_id + 4) . '"'/e;

my %files = (L => "$region_name%L.wav", R => "$region_name%R.wav");
write_mono_float_wav ("$audio_folder/$files{L}", pink_noise (0x2545F491));
write_mono_float_wav ("$audio_folder/$files{R}", pink_noise (0x9E3779B9));

my $sources = join '', map {
    my ($name, $id) = @$_;
    qq{    <Source name="$name" type="audio" flags="" id="$id" natural-position="a0" channel="0" origin="" gain="1"/>\n}
} [$files{L}, $left_id], [$files{R}, $right_id];
$xml =~ s{^  <Sources/>\n}{  <Sources>\n$sources  </Sources>\n}m or die "$session_file already holds sources\n";

# The whole-file region Ardour keeps for each source pair, and the one on the playlist.
my $length = $frames * $superclock / $rate;
my $region = sub {
    my ($name, $id, $at, $whole) = @_;
    return qq{<Region name="$name" muted="0" opaque="1" locked="0" video-locked="0" automatic="$whole" }
         . qq{whole-file="$whole" import="0" external="0" sync-marked="0" left-of-split="0" right-of-split="0" }
         . qq{hidden="0" position-locked="0" valid-transients="0" start="a0" length="a$length\@a$at" }
         . qq{sync-position="a0" ancestral-start="a0" ancestral-length="a0\@a0" stretch="1" shift="1" }
         . qq{layering-index="0" tags="" contents="0" envelope-active="0" default-fade-in="0" }
         . qq{default-fade-out="0" fade-in-active="1" fade-out-active="1" scale-amplitude="1" id="$id" }
         . qq{type="audio" first-edit="nothing" source-0="$left_id" source-1="$right_id" }
         . qq{master-source-0="$left_id" master-source-1="$right_id" channels="2"/>};
};
my $whole = $region->($region_name, $whole_id, 0, 1);
$xml =~ s{^  <Regions/>\n}{  <Regions>\n    $whole\n  </Regions>\n}m or die "$session_file already holds regions\n";
my $placed = $region->("$region_name.1", $region_id, $position * $superclock / $rate, 0);
$xml =~ s{^(    <Playlist id="$playlist_id" [^>]*)/>\n}{$1>\n      $placed\n    </Playlist>\n}m
    or die "the playlist $playlist_id of $track is missing or not empty\n";

open (my $out, '>', "$session_file.new") or die "cannot write $session_file.new: $!\n";
print $out $xml;
close $out or die "cannot write $session_file.new: $!\n";
rename ("$session_file.new", $session_file) or die "cannot replace $session_file: $!\n";
print "$frames $position\n";
