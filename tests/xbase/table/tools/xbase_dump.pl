#!/usr/bin/perl
# Dumps a dBASE table as Perl's XBase module reads it, one line per record,
# in the normalised form the engine's reader test compares with:
#   recno deleted NAME=value ...   (C: trailing blanks removed; N/F: fixed
#   decimals; D: YYYYMMDD; L: T/F; M: length:FNV-1a hash; empty: NULL)
use strict;
use warnings;
use XBase;

my $table = XBase->new(name => $ARGV[0]) or die XBase->errstr;
my @names = $table->field_names;
my @types = $table->field_types;
my @decimals = $table->field_decimals;

sub fnv1a {
  my ($s) = @_;
  my $h = 2166136261;
  for my $b (unpack 'C*', $s) {
    $h ^= $b;
    $h = ($h * 16777619) & 0xFFFFFFFF;
  }
  return $h;
}

for my $i (0 .. $table->last_record) {
  my ($deleted, @values) = $table->get_record($i);
  my @out = ($i + 1, $deleted ? 1 : 0);
  for my $j (0 .. $#names) {
    my ($t, $v) = ($types[$j], $values[$j]);
    my $text;
    if ($t eq 'M') {
      $v = '' unless defined $v;
      $text = length($v) . ':' . fnv1a($v);
    } elsif (!defined $v) {
      $text = 'NULL';
    } elsif ($t eq 'N' or $t eq 'F') {
      $text = sprintf('%.*f', $decimals[$j], $v);
    } elsif ($t eq 'L') {
      $text = $v ? 'T' : 'F';
    } else {
      ($text = $v) =~ s/ +$//;
      $text = 'NULL' if $text eq '' and $t eq 'D';
    }
    push @out, "$names[$j]=$text";
  }
  print join(' ', @out), "\n";
}
