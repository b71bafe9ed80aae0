#!/usr/bin/perl
# The same workloads through Perl's XBase, timed inside the interpreter:
#   xbase_peer.pl append FILE N        creates FILE with the bench fields, appends N records
#   xbase_peer.pl scan FILE            reads every field of every record
#   xbase_peer.pl seek FILE MDX N      N seeks of claim keys in tag CL_CLAIM of our .mdx
#                                      (XBase::Index), reading each record found
#   xbase_peer.pl copy FILE TARGET     carries the live records of FILE into TARGET, a new
#                                      structure (fields matched by name; three widened, one added)
# Prints "seconds <s> records <n>".
use strict;
use warnings;
use Time::HiRes qw(time);
use XBase;
use XBase::Index;

my ($mode, $file, @rest) = @ARGV;
my ($start, $n) = (time, 0);
if ($mode eq 'append') {
  my $count = $rest[0];
  my $t = XBase->create('name' => $file,
                        'field_names' => [qw(CL_CLAIM CL_TYPE CL_SEQ CL_DATE CL_AMOUNT CL_TEXT)],
                        'field_types' => [qw(C C N D N C)],
                        'field_lengths' => [10, 1, 3, 8, 12, 40],
                        'field_decimals' => [0, 0, 0, 0, 2, 0]) or die XBase->errstr;
  for my $i (0 .. $count - 1) {
    $t->set_record($i, sprintf('%010d', 1000000 + $i), substr('ABC', $i % 3, 1), $i % 1000,
                   sprintf('2024%02d%02d', 1 + $i % 12, 1 + $i % 28), ($i % 100000) / 100, 'converted charge')
      or die $t->errstr;
    ++$n;
  }
  $t->close;
} elsif ($mode eq 'scan') {
  my $t = XBase->new($file) or die XBase->errstr;
  for my $i (0 .. $t->last_record) {
    my @r = $t->get_record($i);
    ++$n;
  }
  $t->close;
} elsif ($mode eq 'copy') {
  my ($target) = @rest;
  my $from = XBase->new($file) or die XBase->errstr;
  my $to = XBase->create('name' => $target,
                         'field_names' => [qw(CL_CLAIM CL_TYPE CL_SEQ CL_DATE CL_AMOUNT CL_TEXT CL_NOTE)],
                         'field_types' => [qw(C C N D N C C)],
                         'field_lengths' => [10, 1, 5, 8, 14, 60, 20],
                         'field_decimals' => [0, 0, 0, 0, 2, 0, 0]) or die XBase->errstr;
  for my $i (0 .. $from->last_record) {
    my %r = $from->get_record_hash($i);
    next if $r{'_DELETED'};
    $to->set_record_hash($n, %r) or die $to->errstr;
    ++$n;
  }
  $to->close;
  $from->close;
} elsif ($mode eq 'seek') {
  my ($mdx, $count) = @rest;
  my $t = XBase->new($file) or die XBase->errstr;
  my $index = XBase::Index->new($mdx, 'tag' => 'CL_CLAIM') or die XBase::Index->errstr;
  my $records = $t->last_record + 1;
  for my $s (0 .. $count - 1) {
    my $key = sprintf('%010d', 1000000 + ($s * 7919) % $records);
    $index->prepare_select_eq($key) or die $index->errstr;
    my ($found, $recno) = $index->fetch;
    die "key $key not found" unless defined $found && $found eq $key;
    my @r = $t->get_record($recno - 1);
    ++$n;
  }
  $t->close;
}
printf "seconds %.6f records %d\n", time - $start, $n;
